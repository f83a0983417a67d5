// The phone's maps: the result lists flipped to their maps (both generations,
// the three map types), fed by the stand-in's live scenario, and the phone trips
// screen flipped to its map, on trips between airports of the reference table.
#include <QLocale>

#include "core/historyobj.h"
#include "core/mapstyle.h"
#include "core/tripstore.h"
#include "flightdata.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/mapview/mapview.h"
#include "platform/ui/transitions.h"
#include "screenkit/screenstate.h"
#include "search/qzlistflights.h"
#include "search/searchflightviewcontroller.h"
#include "services.h"
#include "services/services.h"
#include "shots.h"
#include "standin.h"
#include "trips/jetloreviewcontroller.h"

namespace {

// Swaps the default locale for US English and restores the saved one on leaving the scope, on an
// early return too.
class ScopedUsLocale {
public:
    ScopedUsLocale() : previous_(QLocale()) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~ScopedUsLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

// Writes the stored setting and doesn't put it back, so each shot sets its own style before it
// opens a screen.
void setStyle(int style) { jl::UserDefaults::standard().setInteger(jl::kSelectMapStyleKey, style); }

// A by-airport search for the scenario's busiest airport, sent from the search
// form as the user would; answers the list it opened.
jl::QZListFlights* airportList(jl::shots::Env& env) {
    auto& server = env.standin();
    const auto scenario = jl::standin::FlightDataService::on(server).scenario();
    const QString airport = scenario->busiestAirport();
    const int index = scenario->airportIndex(airport);
    auto& state = env.state();
    jl::ScreenState& screens = jl::screenState();
    state.StatusQuery = 2;
    auto* form = new jl::SearchFlightViewController(env.services());
    auto* nav = env.showInNavigation(form);
    // Written after the form is on screen and just before the search, so these are the values in
    // force when it is sent.
    state.history->DepartureCode = airport;
    state.history->DepartureCodeDesc =
        index >= 0 ? scenario->airports()[size_t(index)].name : airport;
    state.history->QueryTimePeriod = 6;
    state.history->DepartureType = 0;
    // The departure type is held in two places, the history and the screen state; both are set to
    // 0 so that they agree.
    screens.deparatureType = 0;
    form->getJetlore();
    // Waits for the reply to replace the form at the top of the stack. If the limit of 10 passes
    // first, the form is still there and the cast below turns it into null.
    jl::runMainLoopUntil([&] { return nav->topViewController() != form; }, 10);
    env.settle(100);
    return qobject_cast<jl::QZListFlights*>(nav->topViewController());
}

// Runs the search, then flips the list to its map. The style is stored and animations are stopped
// before the list exists, so its map starts out with both.
QWidget* listMapShot(jl::shots::Env& env, int style) {
    jl::ui::animations::ScopedZeroDuration instant;
    jl::map::MapView::setAnimationsEnabled(false);
    ScopedUsLocale locale;
    setStyle(style);
    jl::QZListFlights* list = airportList(env);
    if (!list) return nullptr;
    list->titleSegment()->setSelectedSegmentIndex(1);
    // The handler is called by hand once segment 1 is selected, since it has to find the new
    // index.
    list->mysegmentAction();
    env.settle(150);
    jl::map::MapView::setAnimationsEnabled(true);
    // With no map behind the list there is nothing to show, so the shot is given up instead of
    // picturing the plain list.
    return list->FMap() ? env.window() : nullptr;
}

// Builds a trip flight relative to the shots' clock: dayOffset -3 departs three days before now, 2
// two days after. As in the other flight objects, the D fields are the arrival airport.
std::shared_ptr<jl::TripFlight> tripFlight(const char* airline, const char* number,
                                           const char* from, const char* fromName, const char* to,
                                           const char* toName, int dayOffset) {
    auto f = std::make_shared<jl::TripFlight>();
    f->AirlineCode = QString::fromLatin1(airline);
    f->FlightNumber = QString::fromLatin1(number);
    f->AirportCode = QString::fromLatin1(from);
    f->AirportName = QString::fromLatin1(fromName);
    f->DAirportCode = QString::fromLatin1(to);
    f->DAirportName = QString::fromLatin1(toName);
    f->DepartureDate = jl::shots::Env::now().addDays(dayOffset);
    // Every flight takes five hours, 18000 seconds, whatever its route.
    f->ArrivalDate = f->DepartureDate.addSecs(5 * 3600);
    f->isDepartureTime = f->isArrivalTime = true;
    f->Status = jl::kTripStatusAdded;
    return f;
}

// Saves a trip and its flights. The list must not be empty, because the start date is read from
// its first flight.
void storeTrip(jl::shots::Env& env, const QString& name,
               const QList<std::shared_ptr<jl::TripFlight>>& flights) {
    auto& store = env.tripStore();
    auto trip = std::make_shared<jl::TripObject>();
    trip->tripName = name;
    trip->Status = jl::kTripStatusAdded;
    trip->tripFlights = flights;
    // Sorts the trip's own list, not the caller's, and has to come before the start date is taken
    // from the first entry.
    jl::TripStore::sortFlights(trip->tripFlights);
    trip->startdate = trip->tripFlights.first()->DepartureDate;
    // The trip is saved before its flights, as each flight is then stored with a reference to it.
    store.SaveTrip(trip);
    for (const auto& f : flights) store.saveMyFlight(*f, trip);
}

// The trips of the shots: one through the US, one to Europe.
void someTrips(jl::shots::Env& env) {
    // The migration runs before the first save, so that the trips go into tables already brought
    // up to date.
    env.tripStore().tripsTableMigration();
    // The offsets -3, -1 and 2 put now in the middle of this trip, with two flights flown and one
    // to come. The Europe trip, at 5 and 8, lies wholly ahead.
    storeTrip(
        env, QStringLiteral("West Coast"),
        {tripFlight("AA", "1", "JFK", "John F Kennedy Intl", "LAX", "Los Angeles Intl", -3),
         tripFlight("UA", "532", "LAX", "Los Angeles Intl", "SEA", "Seattle Tacoma Intl", -1),
         tripFlight("DL", "1804", "SEA", "Seattle Tacoma Intl", "ORD", "Chicago O'Hare Intl", 2)});
    storeTrip(env, QStringLiteral("Europe"),
              {tripFlight("BA", "178", "JFK", "John F Kennedy Intl", "LHR", "Heathrow", 5),
               tripFlight("AF", "1081", "LHR", "Heathrow", "CDG", "Charles de Gaulle", 8)});
    // Filled last, so that the list holds both trips when the screen opens.
    env.tripStore().populateTripList();
}

// The phone's trips screen flipped to its map.
QWidget* tripsMapShot(jl::shots::Env& env, int style) {
    jl::ui::animations::ScopedZeroDuration instant;
    jl::map::MapView::setAnimationsEnabled(false);
    setStyle(style);
    someTrips(env);
    auto* screen = new jl::JetloreViewController(env.services());
    env.showInNavigation(screen);
    env.settle(100);
    screen->titleSegment()->setSelectedSegmentIndex(1);
    screen->segmentAction();
    env.settle(150);
    jl::map::MapView::setAnimationsEnabled(true);
    // Checks that the flip really happened; if the screen still shows its list, no shot is made.
    return screen->isShowingMap() ? env.window() : nullptr;
}

}  // namespace

JL_SHOT("phone-QZListFlights_4-map", 4.2) { return listMapShot(env, 1); }
JL_SHOT("phone-QZListFlights_4-map-satellite", 4.2) { return listMapShot(env, 2); }
JL_SHOT("phone-QZListFlights_4-map-hybrid", 4.2) { return listMapShot(env, 3); }
// The same three calls as above under version 3.1; the list class isn't named here, since the
// search opens it.
JL_SHOT("phone-QZListFlights-map", 3.1) { return listMapShot(env, 1); }
JL_SHOT("phone-QZListFlights-map-satellite", 3.1) { return listMapShot(env, 2); }
JL_SHOT("phone-QZListFlights-map-hybrid", 3.1) { return listMapShot(env, 3); }

// The trips screen is the same class for both versions, so only the version passed to JL_SHOT
// separates these from the pre40 shots.
JL_SHOT("phone-JetloreViewController-map", 4.2) { return tripsMapShot(env, 1); }
JL_SHOT("phone-JetloreViewController-map-satellite", 4.2) { return tripsMapShot(env, 2); }
JL_SHOT("phone-JetloreViewController-map-hybrid", 4.2) { return tripsMapShot(env, 3); }
// Before 4.0 the same screen draws its trips with the trips route view.
JL_SHOT("phone-JetloreViewController-map-pre40", 3.1) { return tripsMapShot(env, 1); }
JL_SHOT("phone-JetloreViewController-map-pre40-satellite", 3.1) { return tripsMapShot(env, 2); }
JL_SHOT("phone-JetloreViewController-map-pre40-hybrid", 3.1) { return tripsMapShot(env, 3); }
