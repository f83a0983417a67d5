// Flight alerts: the detail screen's alert row (off, on, busy) and the alert
// preferences on both families.
#include <QTcpServer>
#include <algorithm>

#include "core/flightobject.h"
#include "core/tripmodel.h"
#include "core/tripstore.h"
#include "details/qzdetailstatusviewcontroller.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/tableview.h"
#include "services/alerts/apnstracking.h"
#include "services/services.h"
#include "services/status/statusservice.h"
#include "settings/notificationsettings.h"
#include "settings/settings.h"
#include "shots.h"

namespace {

// Stores the two settings that stand for alerts being on: the default choice and a made-up device
// token of 64 letters. The shots call it before they build their screens.
void alertsOn() {
    jl::UserDefaults::standard().setString(QStringLiteral("DefaultNotification"),
                                           QStringLiteral("YES"));
    jl::UserDefaults::standard().setString(QStringLiteral("APNSDeviceToken"),
                                           QString(64, QLatin1Char('a')));
}

// A scheduled flight of the shots' day, filed in a trip and opened from it.
jl::QZDetailStatusViewController* tripFlightScreen(jl::shots::Env& env, bool tracked) {
    alertsOn();
    // The database is fresh for each shot, so this migration is run each time, ahead of the
    // addTracking() call below.
    env.store().migrationforAddingPushNotifications();
    auto& state = env.state();
    jl::StatusService& status = env.services().status();
    // Gives the service a finished XML answer, so no request is sent. The estimated times equal
    // the scheduled ones, 16:00 and 19:10, so the flight is on time.
    status.runOnAnswer(
        "<FlightHistoryGetRecordsResponse><FlightHistory FlightHistoryId=\"4711\" "
        "FlightNumber=\"117\" "
        "StatusCode=\"S\" Status=\"Scheduled\" ScheduledGateDepartureDate=\"2011-06-15T16:00:00\" "
        "ScheduledGateArrivalDate=\"2011-06-15T19:10:00\" "
        "EstimatedGateDepartureDate=\"2011-06-15T16:00:00\" "
        "EstimatedGateArrivalDate=\"2011-06-15T19:10:00\" DepartureTerminal=\"8\" "
        "DepartureGate=\"B3\" "
        "ArrivalTerminal=\"4\" ArrivalGate=\"47A\"><Airline AirlineCode=\"AA\" Name=\"American "
        "Airlines\"/>"
        "<Origin AirportCode=\"JFK\" Name=\"John F Kennedy International\"/><Destination "
        "AirportCode=\"LAX\" "
        "Name=\"Los Angeles International\"/></FlightHistory></FlightHistoryGetRecordsResponse>");
    // An answer without a flight ends in nullptr, which the callers pass on, so the tool counts
    // the shot as failed.
    if (status.answer().JetloreObjects->isEmpty()) return nullptr;
    auto f = status.answer().JetloreObjects->first();
    f->updateData();
    auto tf = std::make_shared<jl::TripFlight>();
    tf->FlightNumber = f->FlightNumber;
    tf->AirlineCode = f->AirlineCode;
    tf->AirportCode = f->AirportCode;
    tf->DAirportCode = f->DAirportCode;
    tf->DepartureDate = f->depDate();
    tf->ArrivalDate = f->arrDate();
    tf->FlightHistoryId = f->FlightHistoryId;
    // The trip's flight copies the fields that identify the flight and also keeps the flight
    // object itself, the same one the screen gets below.
    tf->qzobj = f;
    // Runs after the fields are filled and before trackingId is used to register the flight.
    tf->updateTrackingId();
    auto trip = std::make_shared<jl::TripObject>();
    trip->tripName = QStringLiteral("West coast");
    trip->tripFlights << tf;
    env.tripStore().tripList() << trip;
    // The selection points at the same objects that were filed in the trip list, as if the user
    // had opened the flight from its trip.
    state.selectedTripFlight = tf;
    state.selTrip = trip;
    state.isFromTrips = true;
    // The id is registered before the screen is made, so the alert row can be on from the start.
    if (tracked) jl::APNSTracking::sharedAPNSTracking().addTracking(tf->trackingId);

    auto* screen = new jl::QZDetailStatusViewController(env.services());
    screen->setQzObj(f);
    screen->setIsFromTripIt(true);
    env.showInNavigation(screen);
    // Brings the first row of section 2 to the middle. There is no animation, so the short
    // settle() after it is enough.
    screen->tableView()->scrollToRowAtIndexPath({2, 0}, jl::ui::TableView::ScrollPosition::Middle,
                                                false);
    env.settle();
    return screen;
}

}  // namespace

// The helper's screen serves only as a sign of success; what is grabbed is the whole window.
JL_SHOT("phone-QZDetailStatusViewController-alert-off", 4.2) {
    return tripFlightScreen(env, false) ? env.window() : nullptr;
}

JL_SHOT("phone-QZDetailStatusViewController-alert-on", 4.2) {
    return tripFlightScreen(env, true) ? env.window() : nullptr;
}

// Registering: the alert server (a listener that takes the request and never
// answers) keeps the row busy.
JL_SHOT("phone-QZDetailStatusViewController-alert-busy", 4.2) {
    // Static, because the listener has to outlive this function: the tool runs the event loop
    // again and grabs the window after the shot has returned, and the request must still be open
    // then.
    static QTcpServer silent;
    // Without a port argument listen() takes a free one, which is handed to the deployment
    // settings below.
    if (!silent.isListening() && !silent.listen(QHostAddress::LocalHost)) return nullptr;
    // The address is changed before the screen exists, so the registration goes to the silent
    // listener.
    jl::Deployment::shared().set(QStringLiteral("alerts/scheme"), QStringLiteral("http"));
    jl::Deployment::shared().set(QStringLiteral("alerts/host"), QStringLiteral("127.0.0.1"));
    jl::Deployment::shared().set(QStringLiteral("alerts/port"),
                                 QString::number(silent.serverPort()));
    auto* screen = tripFlightScreen(env, false);
    if (!screen) return nullptr;
    screen->enableTracking(true);
    env.settle();
    // The shot counts only while the registration is still under way; otherwise the row would not
    // show the busy look.
    return screen->isRegisteringFlight() ? env.window() : nullptr;
}

JL_SHOT("phone-NotificationSettings", 4.2) {
    alertsOn();
    // This preference is stored as the word "false", while DefaultNotification above uses "YES".
    jl::UserDefaults::standard().setString(QStringLiteral("TimeChange"), QStringLiteral("false"));
    auto* settings = new jl::Settings(env.services());
    auto* nav = env.showInNavigation(settings);
    // Pushed on top of the settings screen, so the bar has a screen to go back to.
    nav->pushViewController(new jl::NotificationSettings(jl::ui::TableView::Style::Grouped), false);
    env.settle();
    return env.window();
}

// On the tablet the preferences show in the settings popover (320 x 416).
JL_SHOT("tablet-NotificationSettings", 4.2) {
    alertsOn();
    jl::UserDefaults::standard().setString(QStringLiteral("TermChange"), QStringLiteral("false"));
    auto* nav = new jl::ui::NavigationController(new jl::Settings(env.services()), env.window());
    nav->setBarTint(jl::ui::barTint());
    nav->view()->setFixedSize(320, 416);
    auto* prefs = new jl::NotificationSettings(jl::ui::TableView::Style::Grouped);
    nav->pushViewController(prefs, false);
    // Inside the tablet's window, where the popover would show it.
    nav->view()->setParent(env.window());
    // In Qt, setParent() hides a widget and moves it to the new parent's corner, so move() and
    // show() have to come after it.
    nav->view()->move(600, 50);
    nav->view()->show();
    env.window()->makeKeyAndVisible();
    // Lets the table be laid out first, because the scroll below is worked out from its content
    // and viewport heights.
    env.settle();
    // The popover is shorter than the list: the shot shows its lower rows.
    jl::ui::TableView* table = prefs->tableView();
    // Scrolls to the end: a content of 600 in a viewport of 372 gives an offset of 228. When the
    // content is the shorter one, max() keeps the offset at 0.
    table->setContentOffset(
        QPoint(0, std::max(0, table->contentSize().height() - table->viewport()->height())));
    env.settle();
    // Only the popover's content is grabbed, without the window around it.
    return nav->view();
}
