// The tablet's flight detail screen in its looks: a searched flight in both
// orientations, flights of the user's trips and of TripIt with their booking
// cards, its share popover and the reservation popover.
#include <QLocale>
#include <QScrollArea>

#include "core/flightobject.h"
#include "core/tripitrecords.h"
#include "core/tripmodel.h"
#include "core/tripstore.h"
#include "details/infopopover.h"
#include "details/jetloredetails.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/popover.h"
#include "platform/ui/rotation.h"
#include "platform/ui/transitions.h"
#include "services/services.h"
#include "services/status/statusservice.h"
#include "shell/mainviewcontroller.h"
#include "shots.h"

namespace {

using jl::FlightObject;

// Holds US English as the default locale during a shot. The shots declare it ahead of answer() and
// open(), so both the reading of the answer and the building of the screen run under it.
class UsLocale {
public:
    // Copies the current default first; setDefault() would otherwise leave nothing to go back to.
    UsLocale() : previous_(QLocale()) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Also restores the locale when a shot returns early for want of a flight or a screen.
    ~UsLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

// Builds one flight element of the answer. `attrs` is finished attribute text with its own quotes,
// and it goes in front of the attributes both flights share. Nothing is escaped here, so the
// arguments must already be valid inside XML. The origin's offset is -4 and the destination's -7,
// so a flight from 08:00 to 11:10 local time takes 6 hours 10 minutes, not 3:10.
QByteArray flight(const char* id, const char* number, const char* attrs) {
    return QByteArray("<FlightHistory FlightHistoryId=\"") + id + "\" FlightNumber=\"" + number +
           "\" " + attrs +
           " DepartureTerminal=\"8\" DepartureGate=\"B3\" ArrivalTerminal=\"4\" "
           "ArrivalGate=\"47A\" BaggageClaim=\"C7\" ScheduledAircraftType=\"738\" "
           "DepartureAirportTimeZoneOffset=\"-4\" ArrivalAirportTimeZoneOffset=\"-7\">"
           "<Airline AirlineCode=\"AA\" Name=\"American Airlines\"/>"
           "<Origin AirportCode=\"JFK\" Name=\"John F Kennedy International\"/>"
           "<Destination AirportCode=\"LAX\" Name=\"Los Angeles International\"/></FlightHistory>";
}

// Two flights of the shots' day; the first one is shown.
std::shared_ptr<FlightObject> answer(jl::shots::Env& env) {
    auto& state = env.state();
    jl::StatusService& status = env.services().status();
    // The first flight is under way and late: it left at 08:20 instead of 08:00 and is expected at
    // 11:25 instead of 11:10. It has an actual departure but no actual arrival. The second is
    // merely scheduled, with no estimates at all.
    status.runOnAnswer("<FlightHistoryGetRecordsResponse>" +
                       flight("4711", "117",
                              "StatusCode=\"A\" Status=\"En Route\" "
                              "ScheduledGateDepartureDate=\"2011-06-15T08:00:00\" "
                              "ScheduledGateArrivalDate=\"2011-06-15T11:10:00\" "
                              "EstimatedGateDepartureDate=\"2011-06-15T08:20:00\" "
                              "EstimatedGateArrivalDate=\"2011-06-15T11:25:00\" "
                              "ActualGateDepartureDate=\"2011-06-15T08:20:00\"") +
                       flight("4712", "33",
                              "StatusCode=\"S\" Status=\"Scheduled\" "
                              "ScheduledGateDepartureDate=\"2011-06-15T18:00:00\" "
                              "ScheduledGateArrivalDate=\"2011-06-15T21:10:00\"") +
                       "</FlightHistoryGetRecordsResponse>");
    state.StatusQuery = 0;
    // The answer is checked before first() is called, which an empty list does not allow. The
    // caller gets null then and takes no picture.
    return status.answer().JetloreObjects->isEmpty() ? nullptr
                                                     : status.answer().JetloreObjects->first();
}

// Stores a notification setting and a device token. The setting is the text "YES", not a boolean.
// It has to run before open(), so that the detail screen finds both values when it is built.
void alertsOn() {
    auto& d = jl::UserDefaults::standard();
    d.setString(QStringLiteral("DefaultNotification"), QStringLiteral("YES"));
    d.setString(QStringLiteral("APNSDeviceToken"), QString(64, QLatin1Char('a')));
}

// The shell with the detail screen of `f` on the right pane.
jl::JetloreDetails* open(jl::shots::Env& env, const std::shared_ptr<FlightObject>& f,
                         bool portrait) {
    auto& state = env.state();
    // loadFlightDetails() takes no argument, so the flight reaches the detail screen through the
    // shared state and must be set there before that call.
    state.selectedFlightObject = f;
    auto* main = new jl::MainViewController(env.services());
    jl::ui::Window* w = env.show(main, portrait);
    jl::ui::installRotateCommand(w);
    // Lets the shell finish its own layout before the detail screen is put on the right pane.
    env.settle(50);
    main->loadFlightDetails();
    // Until the card map's move (300 ms) and its pins' drop (350 ms) have ended.
    env.settle(450);
    // Null if something other than the detail screen is on top of the right stack, so callers have
    // to check the result before they use it.
    return qobject_cast<jl::JetloreDetails*>(main->rightNavbar()->topViewController());
}

// Wraps `f` in a new trip with this one flight and selects both in the shared state. It has to run
// before open(). The returned flight is the very object held by the trip and the state, so booking
// data a shot adds to it afterwards reaches the screen too.
std::shared_ptr<jl::TripFlight> tripFlight(jl::shots::Env& env,
                                           const std::shared_ptr<FlightObject>& f) {
    auto tf = std::make_shared<jl::TripFlight>();
    tf->FlightNumber = f->FlightNumber;
    tf->AirlineCode = f->AirlineCode;
    tf->AirportCode = f->AirportCode;
    tf->DAirportCode = f->DAirportCode;
    tf->FlightHistoryId = f->FlightHistoryId;
    tf->qzobj = f;
    // Called once all the fields are copied, so that whatever it derives from them is complete.
    tf->updateTrackingId();
    auto trip = std::make_shared<jl::TripObject>();
    trip->tripName = QStringLiteral("West coast");
    trip->tripFlights << tf;
    // The store's list and the selection below share one trip object, so the selected trip is also
    // one the store knows.
    env.tripStore().tripList() << trip;
    env.state().selectedTripFlight = tf;
    env.state().selTrip = trip;
    // Marks the flight as opened from the user's trips; the shots of a searched flight leave this
    // flag alone.
    env.state().isFromTrips = true;
    return tf;
}

// Accepts null, so a shot can scroll before it checks what open() returned. The full content
// height lies past the last useful offset: with 1500 of content in a view of 900, the end is
// reached at 600. Limiting the value is left to setScrollOffset().
void scrollToEnd(jl::JetloreDetails* screen) {
    if (screen && screen->scrollView()) screen->setScrollOffset(screen->contentHeight());
}

}  // namespace

JL_SHOT("tablet-JetloreDetails-landscape", 4.2) {
    jl::ui::animations::ScopedZeroDuration instant;
    UsLocale locale;
    // Comes first because the detail screen is built later, in open().
    alertsOn();
    auto f = answer(env);
    if (!f) return nullptr;
    // The screen pointer serves only as proof that the detail screen came up; the picture is of
    // the whole window.
    return open(env, f, false) ? env.window() : nullptr;
}

JL_SHOT("tablet-JetloreDetails-portrait", 4.2) {
    jl::ui::animations::ScopedZeroDuration instant;
    UsLocale locale;
    alertsOn();
    auto f = answer(env);
    if (!f) return nullptr;
    return open(env, f, true) ? env.window() : nullptr;
}

// A flight of a trip made on the device: confirmation, passengers, booking, note.
JL_SHOT("tablet-JetloreDetails-trip", 4.2) {
    jl::ui::animations::ScopedZeroDuration instant;
    UsLocale locale;
    auto f = answer(env);
    if (!f) return nullptr;
    // The order is fixed: the trip flight is made from the answer, then filled with booking data,
    // and only then is the screen opened on it.
    auto tf = tripFlight(env, f);
    tf->airlineConfirmationNumber = QStringLiteral("QX7TZL");
    // The note contains a line break, so the shot shows how the card treats more than one line.
    tf->ConfNumber = QStringLiteral(
        "Window seat, aisle for the return.\nPick up the rental car at the terminal.");
    auto res = jl::ArchiveValue::dictionary();
    res.insert(QStringLiteral("reservation_site"),
               jl::ArchiveValue::string(QStringLiteral("Travel Desk")));
    res.insert(QStringLiteral("reservation_site_url"),
               jl::ArchiveValue::string(QStringLiteral("www.example.com")));
    res.insert(QStringLiteral("reservation_site_phone"),
               jl::ArchiveValue::string(QStringLiteral("(800) 555-0199")));
    // Assigned after the last insert, so it makes no difference whether the assignment copies the
    // dictionary.
    tf->reservations = res;
    std::vector<jl::ArchiveValue> people;
    // Each passenger is a dictionary of its own with the name under `passenger_name`; two of them
    // show how the card lists several people.
    for (const char* name : {"Ada Lovelace", "Charles Babbage"}) {
        auto p = jl::ArchiveValue::dictionary();
        p.insert(QStringLiteral("passenger_name"), jl::ArchiveValue::string(QLatin1String(name)));
        people.push_back(p);
    }
    tf->passengers = people;
    auto* screen = open(env, f, true);
    // The booking cards come at the end of the screen, below what a portrait window shows at
    // first. The pause after the scroll lets the new position be drawn.
    scrollToEnd(screen);
    env.settle(50);
    return screen ? env.window() : nullptr;
}

// A TripIt flight: both confirmation numbers, the travellers and the booking site.
JL_SHOT("tablet-JetloreDetails-tripit", 4.2) {
    jl::ui::animations::ScopedZeroDuration instant;
    UsLocale locale;
    auto f = answer(env);
    if (!f) return nullptr;
    auto tf = tripFlight(env, f);
    // TripIt's booking data goes into `airObj`, not into the `reservations` and `passengers` used
    // for a trip made on the device: the reservation in `reserveObject`, the people in `Traveler`.
    auto air = std::make_shared<jl::AirObject>();
    auto r = std::make_shared<jl::ReservationObject>();
    r->supplier_conf_num = QStringLiteral("AA7Q2K");
    r->booking_site_conf_num = QStringLiteral("114-2231987");
    r->booking_site_name = QStringLiteral("Example Travel");
    r->booking_site_url = QStringLiteral("https://www.example.com/trips");
    r->booking_site_phone = QStringLiteral("1-800-555-0142");
    air->reserveObject = r;
    QList<std::shared_ptr<jl::Traveler>> travellers;
    // The string literals decay to `const char*` in the tuples, so both have the same type despite
    // their different lengths, as the braced list requires.
    for (auto [first, last, ticket] :
         {std::tuple{"Grace", "Hopper", "0012345678901"}, std::tuple{"Alan", "Turing", ""}}) {
        auto t = std::make_shared<jl::Traveler>();
        t->first_name = QLatin1String(first);
        t->last_name = QLatin1String(last);
        t->ticket_num = QLatin1String(ticket);
        travellers << t;
    }
    air->Traveler = travellers;
    tf->airObj = air;
    auto* screen = open(env, f, false);
    scrollToEnd(screen);
    env.settle(50);
    return screen ? env.window() : nullptr;
}

// The share button's popover.
JL_SHOT("tablet-JetloreDetails-share", 4.2) {
    jl::ui::animations::ScopedZeroDuration instant;
    UsLocale locale;
    auto f = answer(env);
    if (!f) return nullptr;
    auto* screen = open(env, f, true);
    if (!screen) return nullptr;
    // Needs the screen already on display, since the popover opens from its share button.
    screen->moreAction();
    env.settle(50);
    return env.window();
}

// The toolbar's add-to-trip popover without trips: a new trip's name typed on the
// keyboard, which stays in front of the popover.
JL_SHOT("tablet-AddTripsPopOver-new", 4.2) {
    jl::ui::animations::ScopedZeroDuration instant;
    UsLocale locale;
    // tripFlight() must not be called in this shot: it would add a trip to the store, and the
    // popover would no longer be in its state without trips.
    auto f = answer(env);
    if (!f) return nullptr;
    auto* screen = open(env, f, false);
    if (!screen) return nullptr;
    screen->saveAction();
    env.settle(50);
    return env.window();
}

// The booking card's popover: the site and its number.
JL_SHOT("tablet-InfoPopOver", 4.2) {
    jl::ui::animations::ScopedZeroDuration instant;
    UsLocale locale;
    auto f = answer(env);
    if (!f) return nullptr;
    auto tf = tripFlight(env, f);
    auto res = jl::ArchiveValue::dictionary();
    res.insert(QStringLiteral("reservation_site"),
               jl::ArchiveValue::string(QStringLiteral("Travel Desk")));
    res.insert(QStringLiteral("reservation_site_url"),
               jl::ArchiveValue::string(QStringLiteral("www.example.com")));
    res.insert(QStringLiteral("reservation_site_phone"),
               jl::ArchiveValue::string(QStringLiteral("(800) 555-0199")));
    // These are the same three keys as in the trip shot, set before open() so that the card exists
    // and has something to open.
    tf->reservations = res;
    auto* screen = open(env, f, false);
    if (!screen) return nullptr;
    // The card is scrolled into view and given time to settle before its popover is opened, so
    // that the popover points at the card's final place.
    scrollToEnd(screen);
    env.settle(50);
    screen->reservationClick();
    env.settle(50);
    return env.window();
}
