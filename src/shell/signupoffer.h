#pragma once

namespace jl {

class AppDelegate;
class AppTripsNeighbour;

// The trip-sync sign-up offer is answered by the family's trips screen: the
// phone's trips screen (presents the account screen with a Close button) or the
// tablet's trips pane (shows it as its settings popover). The screen is looked
// up when a button is pressed, so an offer made before the root screen exists
// still reaches it.
void connectSignUpOffer(AppDelegate& delegate, AppTripsNeighbour& trips);

}  // namespace jl
