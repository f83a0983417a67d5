#pragma once
#include <memory>

namespace jl {

class AppDelegateState;
class TripsService;

// The services the screens use, built once by the shell and handed to each
// screen when it is made (a screen that makes another hands them on). A service
// shows nothing: it tells what happened through its signals, and the screen or
// the shell shows it.
//
// A new service: a class under src/services/<area>/, a member and an accessor
// here, made in the constructor.
class Services {
public:
    explicit Services(AppDelegateState& state);
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    AppDelegateState& state() { return state_; }
    // The trip list, its store, filing, the trip-sync client, alert registration.
    TripsService& trips() { return *trips_; }

private:
    AppDelegateState& state_;
    std::unique_ptr<TripsService> trips_;
};

}  // namespace jl
