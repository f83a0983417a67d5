#pragma once
#include <QList>
#include <memory>

namespace jl {

class FlightAnotation;
namespace map {
class Placemark;
}

// The selections screens hand each other that are screen or map objects (the
// core's AppDelegateState holds those that are records): the aircraft the route
// views collected for tap matching, the one last placed, and the placemark of the
// device's last fix. Every screen reaches the one instance through
// ScreenState::shared() (screenState()); the shell clears it at launch.
//
// Like the core's state: plain public values, used on the main thread only.
class ScreenState {
public:
    ScreenState() = default;
    ScreenState(const ScreenState&) = delete;
    ScreenState& operator=(const ScreenState&) = delete;

    // The registered instance; a process-wide default one until something registers.
    static ScreenState& shared();
    static void setShared(ScreenState* state);

    // ---- map state (the map screens give these their meaning)
    // Aircraft annotations collected by the pre-4.0 route views for tap matching.
    QList<std::shared_ptr<FlightAnotation>> allFlightAnnotations;
    std::shared_ptr<FlightAnotation> selectedFlightAnotation;

    // ---- location: the placemark of the device's last fix (the place screens)
    std::shared_ptr<map::Placemark> currPlacemark;
};

// Shorthand for ScreenState::shared().
inline ScreenState& screenState() { return ScreenState::shared(); }

}  // namespace jl
