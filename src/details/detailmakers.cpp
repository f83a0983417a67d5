/*
 * Builds the flight status screen and the flight card, returning each as a plain
 * ui::ViewController so that callers need not know the concrete classes.
 */
#include "screenkit/screenmakers.h"

#include "details/qzdetailstatusviewcontroller.h"
#include "details/qzdetailview.h"

namespace jl::screens {

ui::ViewController* makeFlightStatus(Services& services, std::shared_ptr<FlightObject> flight,
                                     bool fromTrips) {
    auto* detail = new QZDetailStatusViewController(services);
    detail->setQzObj(std::move(flight));
    detail->setIsFromTripIt(fromTrips);
    return detail;
}

ui::ViewController* makeFlightCard(Services& services, std::shared_ptr<FlightObject> flight) {
    auto* card = new QZDetailView(services);
    // With no flight the setter is skipped and the card stays as constructed.
    if (flight) card->setQzObj(std::move(flight));
    return card;
}

}  // namespace jl::screens
