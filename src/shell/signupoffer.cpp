/*
 * Installs a callback that finds the answering screen by casting the delegate to its device
 * family, and gives null when no such screen exists.
 */
#include "shell/signupoffer.h"

#include "platform/ui/window.h"
#include "shell/appdelegate.h"
#include "shell/mainviewcontroller.h"
#include "trips/jetloreviewcontroller.h"
#include "trips/rightviewcontroller.h"
#include "trips/tripsneighbour.h"

namespace jl {

void connectSignUpOffer(AppDelegate& delegate, AppTripsNeighbour& trips) {
    AppDelegate* d = &delegate;
    // The callback keeps this bare pointer, so the delegate must outlive its last call.
    trips.setOfferAnswerer([d]() -> ui::AlertViewDelegate* {
        if (auto* phone = dynamic_cast<AppDelegate_iPhone*>(d))
            return qobject_cast<JetloreViewController*>(phone->viewController.data());
        if (auto* tablet = dynamic_cast<AppDelegate_iPad*>(d))
            if (auto* shell = qobject_cast<MainViewController*>(tablet->mainView.data()))
                return shell->rview();
        return nullptr;
    });
}

}  // namespace jl
