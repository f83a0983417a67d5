/*
 * Turns a push alert's flight into the matching screen by returning a callback that picks the
 * phone or tablet route from the type of the root screen. Both routes clear away what is open
 * first and end in getJetloreForTrips.
 */
#include "alertopener.h"

#include "core/appstate.h"
#include "platform/ui/navigationcontroller.h"
#include "shell/mainviewcontroller.h"
#include "trips/jetloreviewcontroller.h"
#include "trips/rightviewcontroller.h"

namespace jl {

namespace {

void openOnPhone(ui::NavigationController& nav, const std::shared_ptr<TripFlight>& flight) {
    nav.popToRootViewControllerAnimated(false);
    // Read after the pop, so the first entry is the trips screen now in front.
    const auto screens = nav.viewControllers();
    auto* trips =
        qobject_cast<JetloreViewController*>(screens.isEmpty() ? nullptr : screens.first());
    if (!trips) return;
    if (trips->modalViewController()) trips->dismissModalViewControllerAnimated(false);
    trips->getJetloreForTrips(flight);
}

void openOnTablet(MainViewController& shell, const std::shared_ptr<TripObject>& trip,
                  const std::shared_ptr<TripFlight>& flight) {
    RightViewController* pane = shell.rview();
    ui::NavigationController* right = shell.rightNavbar();
    if (!pane || !right) return;
    // Done before the pop, while the screen that owns the popovers is still on top.
    TabletPanes::dismissPopoversOf(right->topViewController());
    right->popToRootViewControllerAnimated(false);
    AppDelegateState& state = appDelegate();
    // The selection is stored before the lookup starts, so whatever the lookup opens finds this
    // trip and flight.
    state.isFromTrips = true;
    state.isFlightSelected = true;
    state.selTrip = trip;
    state.selectedTripFlight = flight;
    pane->getJetloreForTrips(flight);
}

}  // namespace

AppDetailsNeighbour::TripFlightOpener alertTripFlightOpener(
    std::function<ui::ViewController*()> root) {
    return [root = std::move(root)](const std::shared_ptr<TripObject>& trip,
                                    const std::shared_ptr<TripFlight>& flight) {
        if (!flight || !root) return;
        // Asked on each alert, so a root set after this callback was made is found.
        ui::ViewController* screen = root();
        if (auto* shell = qobject_cast<MainViewController*>(screen))
            openOnTablet(*shell, trip, flight);
        else if (auto* nav = qobject_cast<ui::NavigationController*>(screen))
            openOnPhone(*nav, flight);
    };
}

}  // namespace jl
