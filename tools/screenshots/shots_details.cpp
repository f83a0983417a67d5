// The phone's flight detail screen in its looks, and the notes editors.
#include <QCoreApplication>

#include "core/flightobject.h"
#include "core/queryformat.h"
#include "core/tripmodel.h"
#include "core/tripstore.h"
#include "details/qzdetailstatusviewcontroller.h"
#include "flightdata.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/tableview.h"
#include "screenkit/noteseditors.h"
#include "services/services.h"
#include "services/status/statusservice.h"
#include "shots.h"

namespace {

using jl::FlightObject;

// One flight of an answer: JFK to LAX unless told, times of the shots' day.
QByteArray flight(const char* attrs, const char* from = "JFK", const char* to = "LAX",
                  const char* airline = "AA\" Name=\"American Airlines") {
    // `attrs` goes into the opening tag as it stands. The default for `airline` closes the quote
    // of AirlineCode itself, which gives AirlineCode="AA" Name="American Airlines". Names are
    // known for few airports: an origin other than JFK is called Los Angeles International and a
    // destination other than LAX San Francisco International, so a shot with another airport needs
    // a change here.
    return QByteArray("<FlightHistory FlightHistoryId=\"4711\" FlightNumber=\"117\" ") + attrs +
           "><Airline AirlineCode=\"" + airline + "\"/><Origin AirportCode=\"" + from +
           "\" Name=\"" +
           (QByteArray(from) == "JFK" ? "John F Kennedy International"
                                      : "Los Angeles International") +
           "\"/><Destination AirportCode=\"" + to + "\" Name=\"" +
           (QByteArray(to) == "LAX" ? "Los Angeles International" : "San Francisco International") +
           "\"/></FlightHistory>";
}

// Starts with a space, so it can be joined directly to the last attribute of a flight.
const char* kGates =
    " DepartureTerminal=\"8\" DepartureGate=\"B3\" ArrivalTerminal=\"4\" ArrivalGate=\"47A\""
    " BaggageClaim=\"C7\" ScheduledAircraftType=\"738\"";

// Puts the answer into the status service, as a finished query leaves it.
std::shared_ptr<FlightObject> answer(jl::shots::Env& env, const QByteArray& flights) {
    jl::StatusService& status = env.services().status();
    // The flights are wrapped in the root element of a full response, so the service reads them as
    // it would a real answer, without a request.
    status.runOnAnswer("<FlightHistoryGetRecordsResponse>" + flights +
                       "</FlightHistoryGetRecordsResponse>");
    // A reference into the service's answer. The returned shared pointer keeps the flight alive
    // even if a later answer replaces the list.
    const auto& found = *status.answer().JetloreObjects;
    return found.isEmpty() ? nullptr : found.first();
}

// The common path of the plain detail shots: the XML goes to the status service, the first flight
// found goes to the screen, and the screen goes on a navigation stack. An answer without a flight
// gives nullptr, which the tool reports as a failed shot.
QWidget* detail(jl::shots::Env& env, const QByteArray& flightXml,
                const std::function<void(jl::QZDetailStatusViewController*)>& before = {}) {
    auto f = answer(env, flightXml);
    if (!f) return nullptr;
    auto* screen = new jl::QZDetailStatusViewController(env.services());
    screen->setQzObj(f);
    if (before) before(screen);
    // No settle() is needed here, as the tool runs the event loop after the shot returns and
    // before it grabs the window.
    env.showInNavigation(screen);
    return env.window();
}

// An on-time flight: the estimated times repeat the scheduled ones. The first literal is wrapped
// in a QByteArray because C++ cannot join two plain character pointers with +.
QByteArray scheduled() {
    return flight(QByteArray("StatusCode=\"S\" Status=\"Scheduled\" "
                             "ScheduledGateDepartureDate=\"2011-06-15T16:00:00\" "
                             "ScheduledGateArrivalDate=\"2011-06-15T19:10:00\" "
                             "EstimatedGateDepartureDate=\"2011-06-15T16:00:00\" "
                             "EstimatedGateArrivalDate=\"2011-06-15T19:10:00\"") +
                  kGates);
}

}  // namespace

JL_SHOT("phone-QZDetailStatusViewController-scheduled", 4.2) { return detail(env, scheduled()); }

// The same flight as above under system version 3.1, so the two pictures differ only by the
// drawing generation.
JL_SHOT("phone-QZDetailStatusViewController-scheduled-pre4", 3.1) {
    return detail(env, scheduled());
}

// The estimates are later than the schedule: 17:25 for 16:00 is 85 minutes late at departure, and
// 20:30 for 19:10 is 80 minutes late at arrival.
JL_SHOT("phone-QZDetailStatusViewController-delayed", 4.2) {
    return detail(env,
                  flight("StatusCode=\"S\" Status=\"Scheduled\" "
                         "ScheduledGateDepartureDate=\"2011-06-15T16:00:00\" "
                         "ScheduledGateArrivalDate=\"2011-06-15T19:10:00\" "
                         "EstimatedGateDepartureDate=\"2011-06-15T17:25:00\" "
                         "EstimatedGateArrivalDate=\"2011-06-15T20:30:00\" DepartureGate=\"B3\""));
}

// The flight has an actual departure but only an estimated arrival. It left 22 minutes late, 10:22
// for 10:00, and is expected 16 minutes late, 13:41 for 13:25.
JL_SHOT("phone-QZDetailStatusViewController-enroute", 4.2) {
    return detail(
        env,
        flight(
            "StatusCode=\"A\" Status=\"Active\" ScheduledGateDepartureDate=\"2011-06-15T10:00:00\" "
            "ScheduledGateArrivalDate=\"2011-06-15T13:25:00\" "
            "ActualGateDepartureDate=\"2011-06-15T10:22:00\" "
            "EstimatedGateArrivalDate=\"2011-06-15T13:41:00\" DepartureTerminal=\"8\" "
            "DepartureGate=\"B3\" ActualAircraftType=\"77W\""));
}

// Both actual times are given. The flight left 4 minutes late, 06:04 for 06:00, and came in 8
// minutes early, 09:02 for 09:10.
JL_SHOT("phone-QZDetailStatusViewController-landed", 4.2) {
    return detail(
        env,
        flight(QByteArray("StatusCode=\"L\" Status=\"Landed\" "
                          "ScheduledGateDepartureDate=\"2011-06-15T06:00:00\" "
                          "ScheduledGateArrivalDate=\"2011-06-15T09:10:00\" "
                          "ActualGateDepartureDate=\"2011-06-15T06:04:00\" "
                          "ActualGateArrivalDate=\"2011-06-15T09:02:00\" ActualAirTime=\"305\"") +
               kGates));
}

// Only scheduled times are given, since a cancelled flight has neither estimates nor actual times
// to show.
JL_SHOT("phone-QZDetailStatusViewController-cancelled", 4.2) {
    return detail(env,
                  flight("StatusCode=\"C\" Status=\"Cancelled\" "
                         "ScheduledGateDepartureDate=\"2011-06-15T16:00:00\" "
                         "ScheduledGateArrivalDate=\"2011-06-15T19:10:00\" DepartureGate=\"B3\""));
}

// Departure and arrival fall on different dates: the flight leaves at 23:30 on the 14th and is due
// at 01:10 on the 15th. It left 2 minutes late and is expected 5 minutes early. The airports are
// passed here because the defaults are JFK and LAX.
JL_SHOT("phone-QZDetailStatusViewController-overnight", 4.2) {
    return detail(
        env,
        flight(
            "StatusCode=\"A\" Status=\"Active\" ScheduledGateDepartureDate=\"2011-06-14T23:30:00\" "
            "ScheduledGateArrivalDate=\"2011-06-15T01:10:00\" "
            "ActualGateDepartureDate=\"2011-06-14T23:32:00\" "
            "EstimatedGateArrivalDate=\"2011-06-15T01:05:00\" ArrivalGate=\"54\"",
            "LAX", "SFO"));
}

// A flight of a trip made on the device, with its booking data and a note; alerts on.
JL_SHOT("phone-QZDetailStatusViewController-trip", 4.2) {
    // The alert settings are stored before the screen is built, so they are in place whenever it
    // reads them.
    jl::UserDefaults::standard().setString(QStringLiteral("DefaultNotification"),
                                           QStringLiteral("YES"));
    jl::UserDefaults::standard().setString(QStringLiteral("APNSDeviceToken"),
                                           QString(64, QLatin1Char('a')));
    auto f = answer(env, scheduled());
    if (!f) return nullptr;
    auto tf = std::make_shared<jl::TripFlight>();
    tf->FlightNumber = f->FlightNumber;
    tf->AirlineCode = f->AirlineCode;
    tf->AirportCode = f->AirportCode;
    tf->DAirportCode = f->DAirportCode;
    tf->airlineConfirmationNumber = QStringLiteral("QX7TZL");
    // This field holds the note, whatever its name says. The line break gives the screen a note of
    // two lines to lay out.
    tf->ConfNumber = QStringLiteral(
        "Window seat, aisle for the return.\nPick up the rental car at the terminal.");
    // The booking data is a dictionary looked up by these key strings. It is filled completely
    // before it is handed to the flight.
    auto res = jl::ArchiveValue::dictionary();
    res.insert(QStringLiteral("reservation_site"),
               jl::ArchiveValue::string(QStringLiteral("Travel Desk")));
    res.insert(QStringLiteral("reservation_site_url"),
               jl::ArchiveValue::string(QStringLiteral("www.example.com")));
    res.insert(QStringLiteral("reservation_site_phone"),
               jl::ArchiveValue::string(QStringLiteral("(800) 555-0199")));
    tf->reservations = res;
    // Each passenger is a dictionary of its own with the name under "passenger_name"; two of them
    // show how the screen treats more than one.
    std::vector<jl::ArchiveValue> people;
    for (const char* name : {"Ada Lovelace", "Charles Babbage"}) {
        auto p = jl::ArchiveValue::dictionary();
        p.insert(QStringLiteral("passenger_name"), jl::ArchiveValue::string(QLatin1String(name)));
        people.push_back(p);
    }
    tf->passengers = people;
    tf->qzobj = f;
    auto trip = std::make_shared<jl::TripObject>();
    trip->tripName = QStringLiteral("West coast");
    trip->tripFlights << tf;
    // The trip in the store and the one selected in the state are the same object, so the screen
    // sees one trip from either side.
    env.tripStore().tripList() << trip;
    env.state().selectedTripFlight = tf;
    env.state().selTrip = trip;
    auto* screen = new jl::QZDetailStatusViewController(env.services());
    screen->setQzObj(f);
    screen->setIsFromTripIt(true);
    env.showInNavigation(screen);
    // The rows under the card.
    const int last = screen->tableView()->numberOfSections() - 1;
    // Sections count from 0, so with 5 of them the last is 4. The scroll comes after the screen is
    // shown and is not animated, so the grab does not catch it half way.
    screen->tableView()->scrollToRowAtIndexPath({last, 0},
                                                jl::ui::TableView::ScrollPosition::Bottom, false);
    return env.window();
}

// Title and text are set before the editor is shown, so they are there when its view is first laid
// out.
JL_SHOT("phone-NotesEditViewController", 4.2) {
    auto* editor = new jl::NotesEditViewController;
    editor->setNavTitle(QStringLiteral("Notes"));
    editor->setNotesText(QStringLiteral("Seat 14C. Meet Sam at the arrivals hall."));
    env.showInNavigation(editor);
    return env.window();
}

// The editor is shown without the environment's window: the navigation view gets a fixed size, its
// bar is hidden, and that view alone is grabbed.
JL_SHOT("tablet-NotesEditViewController", 4.2) {
    auto* editor = new jl::NotesEditViewController;
    editor->setNavTitle(QStringLiteral("Notes"));
    editor->setNotesText(QStringLiteral("Seat 14C. Meet Sam at the arrivals hall."));
    auto* nav = new jl::ui::NavigationController(editor);
    nav->setNavigationBarHidden(true);
    nav->view()->setFixedSize(320, 460);
    // With no window shown here, this gives the layout time to take up the fixed size.
    env.settle();
    return nav->view();
}

JL_SHOT("tablet-NotesViewControllerIPad", 4.2) {
    auto* editor = new jl::NotesViewControllerIPad;
    editor->setNavTitle(QStringLiteral("Edit Notes"));
    editor->setNotesText(QStringLiteral("Seat 14C. Meet Sam at the arrivals hall."));
    // The size asked for in the popover and the fixed size of the navigation view below are the
    // same, 320 x 200, and have to be changed together.
    editor->setContentSizeForViewInPopover(QSize(320, 200));
    auto* nav = new jl::ui::NavigationController(editor);
    nav->setBarTint(jl::ui::barTint());
    nav->view()->setFixedSize(320, 200);
    env.settle();
    return nav->view();
}

// A flight of the stand-in's live scenario, found as a search finds it.
JL_SHOT("phone-QZDetailStatusViewController-live", 4.2) {
    auto& service = jl::standin::FlightDataService::on(env.standin());
    // Without a scenario there is no flight to pick, so the shot fails.
    auto scenario = service.scenario();
    if (!scenario) return nullptr;
    const auto today = scenario->allDepartingOn(env.now().date(), env.now());
    // An airborne flight when there is one.
    const jl::standin::ScenarioFlight* pick = nullptr;
    for (const auto& f : today)
        if (f.statusCode == QLatin1String("A")) {
            // Points into `today`, so that list must stay in place and unchanged until the query
            // has been sent.
            pick = &f;
            break;
        }
    // With nothing in the air the first flight of the day is taken; a day without flights ends in
    // nullptr on the next line.
    if (!pick && !today.empty()) pick = &today.front();
    if (!pick) return nullptr;
    jl::StatusService& status = env.services().status();
    jl::StatusQueryClient query(status, {});
    // The flight is asked for by airline code, number and day, all taken from the scenario, so the
    // answer should hold the picked flight. The airline field is an index into airlines(), not a
    // code.
    query.send({jl::query::byFlightURL(scenario->airlines()[size_t(pick->airline)].code,
                                       pick->number, env.now().date()),
                false, env.state().StatusQuery, env.state().history});
    // The fetch runs off the main thread; its answer is read on the loop.
    for (int i = 0; i < 200 && query.isWaiting(); ++i) env.settle(25);
    // Reached when the query has finished or after 200 turns of 25 ms, about 5 seconds. In both
    // cases an empty list means there is no flight to show.
    if (status.answer().JetloreObjects->isEmpty()) return nullptr;
    auto* screen = new jl::QZDetailStatusViewController(env.services());
    screen->setQzObj(status.answer().JetloreObjects->first());
    env.showInNavigation(screen);
    return env.window();
}
