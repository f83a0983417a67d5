// The phone's trips screen, the trip flight editor with its name chooser and
// date picker, and the add-to-trip panel of the detail screen.
#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>

#include "core/flightobject.h"
#include "core/servicevalues.h"
#include "core/tripstore.h"
#include "details/qzdetailstatusviewcontroller.h"
#include "platform/foundation/clock.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/segmentedcontrol.h"
#include "screenkit/addtripspanel.h"
#include "search/dateviewcontroller.h"
#include "services/services.h"
#include "services/status/statusservice.h"
#include "shots.h"
#include "trips/addtripviewcontroller.h"
#include "trips/jetloreviewcontroller.h"
#include "trips/tripnameviewcontroller.h"

namespace {

using jl::TripFlight;

// Prepares the phone's trip screens from fixed data. A shot first brings the trip store or the
// shared search state into the wanted condition, then builds a screen, shows it in a navigation
// controller, lets it settle and returns the window. Stored trips pass from flight through
// storeTrip into the store; someTrips runs the table migration before saving and fills the trip
// list afterwards, while shots that need an empty store run the migration alone. The add-to-trip
// panel takes its flight from a status answer instead, and is opened through the detail screen's
// own action.
std::shared_ptr<TripFlight> flight(const char* airline, const char* airlineName, const char* number,
                                   const char* from, const char* fromCity, const char* to,
                                   const char* toCity, const char* departs, const char* arrives) {
    auto f = std::make_shared<TripFlight>();
    f->AirlineCode = QLatin1String(airline);
    f->AirlineName = QLatin1String(airlineName);
    f->FlightNumber = QLatin1String(number);
    f->AirportCode = QLatin1String(from);
    f->City = QLatin1String(fromCity);
    f->DAirportCode = QLatin1String(to);
    f->DCity = QLatin1String(toCity);
    // The strings carry no time zone: each is the clock time at its own airport. That is why San
    // Francisco to Sydney leaves on the 18th at 23:25 and lands on the 20th at 07:55.
    f->DepartureDate = jl::service::wallClock(QLatin1String(departs));
    f->ArrivalDate = jl::service::wallClock(QLatin1String(arrives));
    f->isDepartureTime = f->isArrivalTime = true;
    f->Status = jl::kTripStatusAdded;
    return f;
}

// The list must not be empty, since the trip's start is read from its first flight.
void storeTrip(jl::shots::Env& env, const QString& name,
               const QList<std::shared_ptr<TripFlight>>& flights) {
    auto& store = env.tripStore();
    auto trip = std::make_shared<jl::TripObject>();
    trip->tripName = name;
    trip->Status = jl::kTripStatusAdded;
    trip->tripFlights = flights;
    // Callers may pass flights in any order; the sort has to precede the read of first() on the
    // next line.
    jl::TripStore::sortFlights(trip->tripFlights);
    trip->startdate = trip->tripFlights.first()->DepartureDate;
    // The trip goes in before its flights, which are then saved one by one with the trip they
    // belong to.
    store.SaveTrip(trip);
    for (const auto& f : flights) store.saveMyFlight(*f, trip);
}

// Two trips: one of last week (grey rows), one under way.
void someTrips(jl::shots::Env& env) {
    // Has to run before the first save, as it prepares the table that the trips go into.
    env.tripStore().tripsTableMigration();
    storeTrip(env, QStringLiteral("Boston weekend"),
              {flight("B6", "JetBlue Airways", "417", "JFK", "New York", "BOS", "Boston",
                      "2011-06-10 07:15:00", "2011-06-10 08:32:00"),
               flight("B6", "JetBlue Airways", "418", "BOS", "Boston", "JFK", "New York",
                      "2011-06-12 18:40:00", "2011-06-12 20:05:00")});
    storeTrip(env, QStringLiteral("West coast"),
              {flight("AA", "American Airlines", "117", "JFK", "New York", "LAX", "Los Angeles",
                      "2011-06-15 16:00:00", "2011-06-15 19:10:00"),
               flight("UA", "United Airlines", "863", "SFO", "San Francisco", "SYD", "Sydney",
                      "2011-06-18 23:25:00", "2011-06-20 07:55:00")});
    // Fills the in-memory list from the store, so it follows the last save; trips saved later
    // would need another call.
    env.tripStore().populateTripList();
}

// Expects the caller to have run the migration, with or without trips stored. With none, the
// search form opens over the list by itself.
jl::JetloreViewController* tripsScreen(jl::shots::Env& env) {
    auto* screen = new jl::JetloreViewController(env.services());
    env.showInNavigation(screen);
    jl::shots::Env::settle(100);
    return screen;
}

// The callers set the shared history before this, because the editor is built from that state.
jl::AddTripViewController* editor(jl::shots::Env& env) {
    auto* screen = new jl::AddTripViewController(env.services());
    env.showInNavigation(screen);
    jl::shots::Env::settle();
    return screen;
}

}  // namespace

JL_SHOT("phone-JetloreViewController", 4.2) {
    someTrips(env);
    tripsScreen(env);
    return env.window();
}

JL_SHOT("phone-JetloreViewController-empty", 4.2) {
    env.tripStore().tripsTableMigration();
    auto* screen = tripsScreen(env);
    // The search form opens by itself over an empty list; this shot is of the list.
    screen->dismissModalViewControllerAnimated(false);
    jl::shots::Env::settle();
    return env.window();
}

// Same empty store as the shot above, but the search form that opens by itself is left standing.
JL_SHOT("phone-JetloreViewController-search", 4.2) {
    env.tripStore().tripsTableMigration();
    tripsScreen(env);
    return env.window();
}

JL_SHOT("phone-AddTripViewController", 4.2) {
    env.tripStore().tripsTableMigration();
    // A reference into the shared state, so these assignments are what the editor finds when it is
    // built below.
    auto& h = *env.state().history;
    h.AirlineCode = QStringLiteral("BA");
    h.AirlineCodeDesc = QStringLiteral("British Airways");
    h.FlightNumber = QStringLiteral("117");
    // Only the day matters here; midnight is given in the device's zone so that the date does not
    // shift when shown in that zone.
    h.DepartureDate = QDateTime(QDate(2011, 6, 15), QTime(0, 0), jl::Clock::deviceZone());
    auto* screen = editor(env);
    // These values go straight into the flight the editor already holds, as the search state above
    // does not supply them. ConfNumber carries free text here.
    auto f = screen->tFlight();
    f->AirportCode = QStringLiteral("LHR");
    f->AirportName = QStringLiteral("London Heathrow");
    f->ConfNumber = QStringLiteral("Booked through the office; seat 32A.");
    // Comes after the fields are filled and before the last settle, so the picture has both the
    // trip name and the values set above.
    screen->DisplaynameInTable(QStringLiteral("London in June"), nullptr);
    jl::shots::Env::settle();
    return env.window();
}

JL_SHOT("phone-AddTripViewController-empty", 4.2) {
    env.tripStore().tripsTableMigration();
    // The number alone is cleared; the other fields of the history stay as they are.
    env.state().history->FlightNumber.clear();
    editor(env);
    return env.window();
}

JL_SHOT("phone-TripNameViewController", 4.2) {
    someTrips(env);
    auto* chooser = new jl::TripNameViewController(env.services());
    env.showInNavigation(chooser);
    jl::shots::Env::settle();
    return env.window();
}

JL_SHOT("phone-TripNameViewController-new", 4.2) {
    env.tripStore().tripsTableMigration();
    auto* chooser = new jl::TripNameViewController(env.services());
    env.showInNavigation(chooser);
    jl::shots::Env::settle(700);
    // Set after the longer settle, once the screen has finished opening, and photographed without
    // another one.
    chooser->tField()->setText(QStringLiteral("Lisbon"));
    return env.window();
}

JL_SHOT("phone-DateViewController", 4.2) {
    auto* picker = new jl::DateViewController;
    // The flight is handed over before the picker is shown and never reaches the store, so no
    // migration is needed here.
    picker->setCurrentflight(flight("AA", "American Airlines", "117", "JFK", "New York", "LAX",
                                    "Los Angeles", "2011-06-15 16:00:00", "2011-06-15 19:10:00"));
    env.showInNavigation(picker);
    jl::shots::Env::settle();
    return env.window();
}

namespace {
// The phone detail screen's add-to-trip panel: on the trips to pick from, or on a
// new trip's name (at once without trips; `chooseNew`: "New" pressed on the
// panel's control).
QWidget* panelShot(jl::shots::Env& env, bool withTrips, bool chooseNew = false) {
    // Both branches run the migration, someTrips doing it inside, so the panel finds a usable
    // table even when there are no trips.
    if (withTrips)
        someTrips(env);
    else
        env.tripStore().tripsTableMigration();
    jl::StatusService& status = env.services().status();
    status.runOnAnswer(
        "<FlightHistoryGetRecordsResponse><FlightHistory FlightHistoryId=\"4711\" "
        "FlightNumber=\"2\" StatusCode=\"S\" "
        "Status=\"Scheduled\" ScheduledGateDepartureDate=\"2011-06-15T18:00:00\" "
        "ScheduledGateArrivalDate=\"2011-06-15T21:25:00\"><Airline AirlineCode=\"UA\" "
        "Name=\"United Airlines\"/>"
        "<Origin AirportCode=\"SFO\" Name=\"San Francisco International\"/><Destination "
        "AirportCode=\"JFK\" "
        "Name=\"John F Kennedy "
        "International\"/></FlightHistory></FlightHistoryGetRecordsResponse>");
    // Ends the shot when the answer yields no flight, because first() below needs an entry.
    if (status.answer().JetloreObjects->isEmpty()) return nullptr;
    auto* screen = new jl::QZDetailStatusViewController(env.services());
    screen->setQzObj(status.answer().JetloreObjects->first());
    env.showInNavigation(screen);
    jl::shots::Env::settle();
    // The panel does not exist until this action has run, and the settle after it covers its
    // opening. The code below still checks the pointer.
    screen->addTripAction();
    jl::shots::Env::settle(400);
    if (chooseNew && screen->addTripsPanel()) {
        jl::ui::SegmentedControl* kinds = screen->addTripsPanel()->segment();
        // Segments count from 0, so 1 is the second one, "New". The centre is in the control's own
        // coordinates, and the event also wants it in screen coordinates.
        const QPointF at = kinds->rectForSegment(1).center();
        const QPointF global = kinds->mapToGlobal(at);
        // The two button arguments differ by event: the press has the left button held, while at
        // the release none is held any more, as Qt reports real clicks.
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        // sendEvent delivers at once and does not take ownership, so events on the stack are fine;
        // postEvent would need them on the heap.
        QApplication::sendEvent(kinds, &press);
        QApplication::sendEvent(kinds, &release);
        jl::shots::Env::settle(400);
    }
    // A name is entered when the panel is on a new trip: at once without trips, or after "New" was
    // pressed. The plain existing-trips shot skips this.
    if ((!withTrips || chooseNew) && screen->addTripsPanel())
        screen->addTripsPanel()->tripName()->setText(QStringLiteral("Reunion"));
    return env.window();
}
}  // namespace

JL_SHOT("phone-AddTripsPanel-existing", 4.2) { return panelShot(env, true); }

JL_SHOT("phone-AddTripsPanel-new", 4.2) { return panelShot(env, false); }

JL_SHOT("phone-AddTripsPanel-existing-new", 4.2) { return panelShot(env, true, true); }
