// The share sheet, the tablet's share popover and the settings screen.
#include "details/qzdetailstatusviewcontroller.h"
#include "details/sharing/popovershareviewcontroller.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/actionsheet.h"
#include "services/services.h"
#include "services/sharing/flightshare.h"
#include "services/sharing/peerlist.h"
#include "services/status/statusservice.h"
#include "settings/settings.h"
#include "shots.h"

namespace {

// Runs a fixed answer through the status service, so the flight is built by the service's own
// parsing and no request is sent. Returns null when the answer yields no flight, and the shots
// then give up by returning null themselves.
std::shared_ptr<jl::FlightObject> sharedFlight(jl::shots::Env& env) {
    jl::StatusService& status = env.services().status();
    status.runOnAnswer(
        "<FlightHistoryGetRecordsResponse><FlightHistory FlightHistoryId=\"4711\" "
        "FlightNumber=\"117\" StatusCode=\"S\" Status=\"Scheduled\" "
        "ScheduledGateDepartureDate=\"2011-06-15T16:00:00\" "
        "ScheduledGateArrivalDate=\"2011-06-15T19:10:00\" DepartureGate=\"B3\">"
        "<Airline AirlineCode=\"AA\" Name=\"American Airlines\"/><Origin AirportCode=\"JFK\" "
        "Name=\"John F Kennedy International\"/><Destination AirportCode=\"LAX\" "
        "Name=\"Los Angeles International\"/></FlightHistory></FlightHistoryGetRecordsResponse>");
    // Calling first() on an empty list is not allowed, hence the check before it.
    return status.answer().JetloreObjects->isEmpty() ? nullptr
                                                     : status.answer().JetloreObjects->first();
}

// Two nearby devices, as the Wi-Fi browser would list them.
class ShownPeers : public jl::sharing::PeerList {
public:
    // Claims a browser without starting one, so the names shown do not depend on the network the
    // shots run in.
    bool hasBrowser() const override { return true; }
    QStringList peers() const override { return {QStringLiteral("Anna's Phone")}; }
};

}  // namespace

JL_SHOT("phone-FlightShareSheet", 4.2) {
    auto f = sharedFlight(env);
    if (!f) return nullptr;
    auto* screen = new jl::QZDetailStatusViewController(env.services());
    screen->setQzObj(f);
    // The screen is shown and settled before sendEMail() is called, because the sheet comes up
    // over a screen that is already on display.
    env.showInNavigation(screen);
    env.settle(100);
    screen->sendEMail();
    env.settle(100);
    return env.window();
}

JL_SHOT("tablet-PopoverShareViewController", 4.2) {
    auto f = sharedFlight(env);
    if (!f) return nullptr;
    env.services();  // the application's sharers, as in every start
    // Static because the popover's view is returned and outlives this function: a local list would
    // be destroyed while the popover could still refer to it.
    static ShownPeers peers;
    auto* popover = new jl::PopoverShareViewController(peers, f);
    popover->setItem(jl::sharing::flightShareItem(*f, true));
    popover->view();
    // No window lays this view out, so it is given its preferred size by hand, and the view itself
    // is returned instead of the environment's window.
    popover->view()->resize(popover->preferredSize());
    env.settle(100);
    return popover->view();
}

JL_SHOT("phone-Settings", 4.2) {
    env.showInNavigation(new jl::Settings(env.services()));
    env.settle(200);
    return env.window();
}

JL_SHOT("phone-Settings-token", 4.2) {
    // Both settings are stored before the screen is built, so that it finds them at its first
    // read. 64 hex digits are the length of a 32-byte device token.
    jl::UserDefaults::standard().setString(QStringLiteral("APNSDeviceToken"),
                                           QString(64, QLatin1Char('a')));
    jl::UserDefaults::standard().setString(QStringLiteral("username"), QStringLiteral("flyer"));
    env.showInNavigation(new jl::Settings(env.services()));
    env.settle(200);
    return env.window();
}

JL_SHOT("tablet-Settings", 4.2) {
    auto* settings = new jl::Settings(env.services());
    auto* nav = new jl::ui::NavigationController(settings);
    // The navigation controller is not put into a window, so it needs an explicit size; its own
    // view is what gets captured.
    nav->view()->resize(320, 460);
    env.settle(200);
    return nav->view();
}
