/*
 * Builds the search and list screens for callers that know them only as ui::ViewController
 * pointers. A maker allocates its screen with new, passes on the flight or flags it was given
 * through setters, and returns the screen without keeping a pointer to it. Where a screen has two
 * forms, the tablet flag or the device's system version picks the class first, and the shared base
 * pointer lets the same setters serve both.
 */
#include "screenkit/screenmakers.h"

#include "platform/foundation/device.h"
#include "search/airportsearchviewcontroller.h"
#include "search/dateviewcontroller.h"
#include "search/flightnoviewcontroller.h"
#include "search/flightsearchviewcontroller.h"
#include "search/mapselectview.h"
#include "search/qzlistflights.h"
#include "search/qzlistflightsipad.h"
#include "search/searchflightviewcontroller.h"

namespace jl::screens {

ui::ViewController* makeFlightSearch(Services& services) {
    return new SearchFlightViewController(services);
}

// Version 4.0 itself already gets QZListFlights_4; 3.2 gets the plain QZListFlights.
ui::ViewController* makeFlightList(Services& services, bool fromTrips) {
    QZListFlights* list = DeviceProfile::current().systemVersion >= 4.0
                              ? new QZListFlights_4(services)
                              : new QZListFlights(services);
    list->setIsFromTrips(fromTrips);
    return list;
}

ui::ViewController* makeTabletFlightList(Services& services, bool fromTrips) {
    auto* list = new QZListFlightsIPad(services);
    list->setIsFromTrips(fromTrips);
    return list;
}

ui::ViewController* makeTabletMapStylePicker(QObject* target) {
    auto* picker = new SettingsMapIPad;
    picker->setTarget(target);
    return picker;
}

ui::ViewController* makeAirlinePicker(Services& services, std::shared_ptr<TripFlight> flight,
                                      bool tablet) {
    FlightSearchViewController* picker =
        tablet ? new FlightSearchViewIPad(services) : new FlightSearchViewController(services);
    // The move passes this function's share of the flight on, so flight must not be used below
    // this line.
    picker->setCobj(std::move(flight));
    // Only the tablet form is marked as opened from adding a trip; the phone form keeps whatever
    // its class starts with.
    if (tablet) picker->setIsFromAddTrip(true);
    return picker;
}

ui::ViewController* makeFlightNumberEntry(std::shared_ptr<TripFlight> flight) {
    auto* entry = new FlightNoViewController;
    entry->setCurrObj(std::move(flight));
    return entry;
}

ui::ViewController* makeDatePicker(std::shared_ptr<TripFlight> flight, bool arrival) {
    auto* picker = new DateViewController;
    picker->setCurrentflight(std::move(flight));
    picker->setIsArrival(arrival);
    return picker;
}

ui::ViewController* makeAirportPicker(Services& services, std::shared_ptr<TripFlight> flight,
                                      bool departure, bool tablet) {
    AirportSearchViewController* picker =
        tablet ? new AirportSearchViewIPad(services) : new AirportSearchViewController(services);
    picker->setCurrFlight(std::move(flight));
    // The airport type is 1 for the departure airport and 0 for the arrival airport.
    picker->setAirportType(departure ? 1 : 0);
    if (tablet) picker->setIsFromAddTrip(true);
    return picker;
}

}  // namespace jl::screens
