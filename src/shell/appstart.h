#pragma once
#include <memory>

namespace jl {

class AppDelegate;
class AppDetailsNeighbour;
class AppTripsNeighbour;
class LaunchOptions;
class RootScreens;

namespace ui {
class Window;
}

// The application's start in its window, the one road `main` and the tests take:
// the delegate of the device's family with its root screens (the phone's trips
// screen, the tablet's two-pane shell), its neighbours (the trips side with
// TripIt and the trip-sync offer, push alerts, the Wi-Fi exchange, the calendar
// export of filed flights), then the launch.
class AppStart {
public:
    // Everything is made for the window and the device profile's family; nothing
    // runs before launch().
    explicit AppStart(ui::Window& window);
    // The root screen goes first, while the services it was handed still stand.
    ~AppStart();
    AppStart(const AppStart&) = delete;
    AppStart& operator=(const AppStart&) = delete;

    AppDelegate& delegate() { return *delegate_; }
    AppTripsNeighbour& tripsNeighbour() { return *tripsNeighbour_; }
    AppDetailsNeighbour& detailsNeighbour() { return *detailsNeighbour_; }

    // The delegate's start-up (didFinishLaunchingWithOptions).
    bool launch(const LaunchOptions& options);

private:
    ui::Window& window_;
    std::unique_ptr<AppDelegate> delegate_;
    std::shared_ptr<RootScreens> screens_;
    std::shared_ptr<AppTripsNeighbour> tripsNeighbour_;
    std::shared_ptr<AppDetailsNeighbour> detailsNeighbour_;
};

}  // namespace jl
