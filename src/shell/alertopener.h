#pragma once
#include <functional>

#include "services/alerts/detailsneighbour.h"

namespace jl {

namespace ui {
class ViewController;
}

// What opening a push alert's trip flight does on the screens: the trips screen
// is brought forward and looks the flight's status up, which opens its detail
// screen (or, for a flight of several legs, their list).
//  - phone (the root a navigation controller over the trips screen): back to the
//    root without animation, the screen the trips screen presents closed;
//  - tablet (the root the two-pane shell): the popovers of the right pane's top
//    screen closed, the right pane back to its root (the trips pane) without
//    animation, the flight marked as chosen from the trips.
// `root` answers the window's root screen when an alert is opened; with another
// root, or none, nothing opens.
AppDetailsNeighbour::TripFlightOpener alertTripFlightOpener(
    std::function<ui::ViewController*()> root);

}  // namespace jl
