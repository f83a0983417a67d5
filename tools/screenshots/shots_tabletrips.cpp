// The tablet's trips pane in the shell: with trips on its map and table, in both
// orientations and its two enlarged size modes, without trips, and the map
// flight popover as a tablet map presents it (directly and in a navigation
// controller).
#include <QLocale>

#include "core/flightobject.h"
#include "core/tripstore.h"
#include "details/qzdetailview.h"
#include "platform/mapview/mapview.h"
#include "platform/ui/popover.h"
#include "platform/ui/rotation.h"
#include "platform/ui/transitions.h"
#include "screenkit/screenstate.h"
#include "services/services.h"
#include "services/status/statusservice.h"
#include "shell/mainviewcontroller.h"
#include "shots.h"
#include "trips/rightviewcontroller.h"
#include "trips/tripsmapview.h"

namespace {

// Builds the tablet shots from one shared recipe. Trips go into the store first, then the shell is
// built over them, brought into the wanted state, settled, and its window returned, or null when
// that state was not reached. The shots at the end just choose arguments for paneShot and
// popoverShot. Flight dates are offsets from Env::now(), so flown, current and coming flights keep
// their relation to that clock. The locale class holds US English as the process default while a
// shot function runs, which fixes how dates and numbers come out wherever the default locale is
// used.
class ScopedUsLocale {
public:
    // The old default is copied in the initialiser, before the body replaces it; swapped round,
    // the destructor would restore the US locale.
    ScopedUsLocale() : previous_(QLocale()) {
        // The default is process-wide and does not change QLocale objects that already exist, so
        // the guard has to be created before the screens are.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~ScopedUsLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

// The first airport and city are the origin, the D-prefixed pair the destination. dayOffset counts
// days from today's date in Env::now() and may be negative.
std::shared_ptr<jl::TripFlight> tripFlight(const char* airline, const char* airlineName,
                                           const char* number, const char* from,
                                           const char* fromCity, const char* to, const char* toCity,
                                           int dayOffset, int hour) {
    auto f = std::make_shared<jl::TripFlight>();
    f->AirlineCode = QString::fromLatin1(airline);
    f->AirlineName = QString::fromLatin1(airlineName);
    f->FlightNumber = QString::fromLatin1(number);
    f->AirportCode = QString::fromLatin1(from);
    f->City = QString::fromLatin1(fromCity);
    f->DAirportCode = QString::fromLatin1(to);
    f->DCity = QString::fromLatin1(toCity);
    // Departures are at a quarter past the given hour in UTC, so offset 0 with hour 17 is today at
    // 17:15.
    f->DepartureDate =
        QDateTime(jl::shots::Env::now().date().addDays(dayOffset), QTime(hour, 15), Qt::UTC);
    // Every flight lasts 5 h 40 min (20400 seconds). addSecs carries over midnight: a 19:15
    // departure arrives at 00:55 on the next day.
    f->ArrivalDate = f->DepartureDate.addSecs(5 * 3600 + 40 * 60);
    f->isDepartureTime = f->isArrivalTime = true;
    f->Status = jl::kTripStatusAdded;
    return f;
}

// Needs at least one flight, because first() is read without a check.
void storeTrip(jl::shots::Env& env, const QString& name,
               const QList<std::shared_ptr<jl::TripFlight>>& flights) {
    auto& store = env.tripStore();
    auto trip = std::make_shared<jl::TripObject>();
    trip->tripName = name;
    trip->Status = jl::kTripStatusAdded;
    trip->tripFlights = flights;
    // Sorted before startdate is read, as the start is taken from whichever flight the sort puts
    // first.
    jl::TripStore::sortFlights(trip->tripFlights);
    trip->startdate = trip->tripFlights.first()->DepartureDate;
    store.SaveTrip(trip);
    // Walks the caller's list, which keeps its own order because sorting the trip's copy detaches
    // it. Both lists point to the same flight objects.
    for (const auto& f : flights) store.saveMyFlight(*f, trip);
}

// Two trips: one across the US (its first flight already flown), one to Europe.
void someTrips(jl::shots::Env& env) {
    env.tripStore().tripsTableMigration();
    // Departures fall three days ago, today and in two days, so the trip is under way at
    // Env::now().
    storeTrip(
        env, QStringLiteral("West Coast"),
        {tripFlight("AA", "American Airlines", "1", "JFK", "New York", "LAX", "Los Angeles", -3, 8),
         tripFlight("UA", "United Airlines", "532", "LAX", "Los Angeles", "SEA", "Seattle", 0, 17),
         tripFlight("DL", "Delta Air Lines", "1804", "SEA", "Seattle", "ORD", "Chicago", 2, 9)});
    storeTrip(
        env, QStringLiteral("Europe"),
        {tripFlight("BA", "British Airways", "178", "JFK", "New York", "LHR", "London", 5, 19),
         tripFlight("AF", "Air France", "1081", "LHR", "London", "CDG", "Paris", 8, 11)});
    // Comes after both saves, so the list is filled from a store that already holds the two trips.
    env.tripStore().populateTripList();
}

// The caller stores its trips beforehand; nothing here reloads them once the shell is up.
jl::MainViewController* shell(jl::shots::Env& env, bool portrait) {
    jl::screenState().IsNetWork = true;  // the pane's map needs the network at load
    auto* main = new jl::MainViewController(env.services());
    jl::ui::Window* w = env.show(main, portrait);
    jl::ui::installRotateCommand(w);
    env.settle(150);
    return main;
}

// Gets its picture by driving the pane as a user would, then checks the mode it ended in. A null
// result means the pane did not reach the requested size mode.
QWidget* paneShot(jl::shots::Env& env, bool portrait, bool trips,
                  jl::RightViewController::SizeMode mode) {
    // These guards stand ahead of the shell so that building and showing it already run under
    // them.
    jl::ui::animations::ScopedZeroDuration instant;
    jl::map::MapView::setAnimationsEnabled(false);
    ScopedUsLocale locale;
    if (trips) someTrips(env);
    auto* main = shell(env, portrait);
    jl::RightViewController* pane = main->rview();
    // Up enlarges the table and down the map. For Normal neither action runs, so that shot relies
    // on the pane starting in Normal.
    if (mode == jl::RightViewController::SizeMode::TableEnlarged) pane->upAction();
    if (mode == jl::RightViewController::SizeMode::MapEnlarged) pane->downAction();
    env.settle(200);
    jl::map::MapView::setAnimationsEnabled(true);
    return pane->sizeMode() == mode ? env.window() : nullptr;
}

// A flight in the air between two airports of the trips.
std::shared_ptr<jl::FlightObject> airborneFlight(jl::shots::Env& env) {
    // arg() puts this day in all four %1 places. With 2011-06-15 the scheduled departure reads
    // 2011-06-15T12:15:00, the actual one 12 minutes later and the estimated arrival 7 minutes
    // after schedule.
    const QString day = jl::shots::Env::now().date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString xml =
        QStringLiteral(
            "<FlightHistoryGetRecordsResponse><FlightHistory FlightHistoryId=\"9\" "
            "FlightNumber=\"532\" StatusCode=\"A\" Status=\"En Route\" "
            "ScheduledGateDepartureDate=\"%1T12:15:00\" ScheduledGateArrivalDate=\"%1T14:55:00\" "
            "ActualGateDepartureDate=\"%1T12:27:00\" EstimatedGateArrivalDate=\"%1T15:02:00\" "
            "DepartureTerminal=\"7\" DepartureGate=\"71A\" ArrivalTerminal=\"S\" "
            "ArrivalGate=\"A9\" "
            "BaggageClaim=\"12\" ActualAircraftType=\"739\"><Airline AirlineCode=\"UA\" "
            "Name=\"United Airlines\"/><Origin AirportCode=\"LAX\" Name=\"Los Angeles Intl\"/>"
            "<Destination AirportCode=\"SEA\" Name=\"Seattle Tacoma Intl\"/></FlightHistory>"
            "</FlightHistoryGetRecordsResponse>")
            .arg(day);
    // The flight goes through the status service's own answer handling, so it is filled in as a
    // looked-up flight would be. It matches UA 532 of the West Coast trip.
    env.services().status().runOnAnswer(xml.toUtf8());
    const auto& flights = env.services().status().answer().JetloreObjects;
    // Covers a missing list as well as an empty one. The returned shared pointer keeps the flight
    // alive independently of the service's answer.
    return flights && !flights->isEmpty() ? flights->first() : nullptr;
}

// Same preparation as paneShot, in landscape. inNavigation is handed on to presentFromMap and
// decides whether the details sit in a navigation controller.
QWidget* popoverShot(jl::shots::Env& env, bool inNavigation) {
    jl::ui::animations::ScopedZeroDuration instant;
    jl::map::MapView::setAnimationsEnabled(false);
    ScopedUsLocale locale;
    someTrips(env);
    auto* main = shell(env, false);
    auto flight = airborneFlight(env);
    jl::TripsMapBase* map = main->rview()->tripsMap();
    if (!flight || !map) return nullptr;
    // At the middle of the map, where a tapped aircraft would be.
    auto* popover = jl::QZDetailView::presentFromMap(
        env.services(), flight, map, QPoint(map->width() / 2, 150), inNavigation, main, nullptr);
    env.settle(200);
    jl::map::MapView::setAnimationsEnabled(true);
    // A popover that was created but is not on screen counts as a failure too.
    return popover && popover->isPopoverVisible() ? env.window() : nullptr;
}

using Mode = jl::RightViewController::SizeMode;

}  // namespace

JL_SHOT("tablet-RightViewController", 4.2) { return paneShot(env, false, true, Mode::Normal); }
JL_SHOT("tablet-RightViewController-portrait", 4.2) {
    return paneShot(env, true, true, Mode::Normal);
}
// The map is small here because the table is the enlarged part.
JL_SHOT("tablet-RightViewController-map-small", 4.2) {
    return paneShot(env, false, true, Mode::TableEnlarged);
}
JL_SHOT("tablet-RightViewController-map-large", 4.2) {
    return paneShot(env, false, true, Mode::MapEnlarged);
}
JL_SHOT("tablet-RightViewController-empty", 4.2) {
    return paneShot(env, true, false, Mode::Normal);
}
JL_SHOT("tablet-RightViewController-3.1", 3.1) { return paneShot(env, false, true, Mode::Normal); }
JL_SHOT("tablet-QZDetailView", 4.2) { return popoverShot(env, false); }
JL_SHOT("tablet-QZDetailView-navigation", 4.2) { return popoverShot(env, true); }
