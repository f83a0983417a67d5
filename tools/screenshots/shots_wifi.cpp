// The received-flight screens of both families and the share sheet with a
// nearby device listed.
#include "core/flightobject.h"
#include "core/servicevalues.h"
#include "core/tripstore.h"
#include "details/qzdetailstatusviewcontroller.h"
#include "details/sharing/wificontroller.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/window.h"
#include "services/services.h"
#include "services/sharing/peerlist.h"
#include "services/status/statusservice.h"
#include "services/wifi/wififrame.h"
#include "shots.h"

namespace {

// A flight as it arrives from another device.
std::shared_ptr<jl::FlightObject> receivedFlight(jl::shots::Env& env) {
    jl::StatusService& status = env.services().status();
    status.runOnAnswer(
        "<FlightHistoryGetRecordsResponse><FlightHistory FlightHistoryId=\"4711\" "
        "FlightNumber=\"117\" StatusCode=\"S\" Status=\"Scheduled\" "
        "ScheduledGateDepartureDate=\"2011-06-15T16:00:00\" "
        "ScheduledGateArrivalDate=\"2011-06-15T19:10:00\" DepartureGate=\"B3\">"
        "<Airline AirlineCode=\"AA\" Name=\"American Airlines\"/><Origin AirportCode=\"JFK\" "
        "Name=\"John F Kennedy International\"/><Destination AirportCode=\"LAX\" "
        "Name=\"Los Angeles International\"/></FlightHistory></FlightHistoryGetRecordsResponse>");
    // Both callers treat null as no flight and give up the shot.
    if (status.answer().JetloreObjects->isEmpty()) return nullptr;
    auto sent = status.answer().JetloreObjects->first();
    // The sender's name is set before archiving, so it has to travel through the frame like the
    // rest of the flight.
    sent->wifiSenderName = QStringLiteral("Anna's Phone");
    // Encoding and decoding at once gives a flight with just what the wire format carries, as a
    // receiving device would have it, and not the parsed object itself.
    return jl::wifi::decodeFlight(jl::wifi::archiveFlight(*sent));
}

// Each trip has a single flight, so there is nothing to sort and the start is that flight's
// departure.
void twoTrips(jl::shots::Env& env) {
    auto& store = env.tripStore();
    store.tripsTableMigration();
    const struct {
        const char* name;
        const char* number;
        const char* departs;
    } trips[] = {{"Boston weekend", "417", "2011-06-10 07:15:00"},
                 {"West coast", "863", "2011-06-18 23:25:00"}};
    for (const auto& t : trips) {
        auto f = std::make_shared<jl::TripFlight>();
        f->AirlineCode = QStringLiteral("B6");
        f->FlightNumber = QLatin1String(t.number);
        f->AirportCode = QStringLiteral("JFK");
        f->DAirportCode = QStringLiteral("BOS");
        f->DepartureDate = jl::service::wallClock(QLatin1String(t.departs));
        // 5400 seconds are 90 minutes: 07:15 becomes 08:45, and 23:25 becomes 00:55 on the
        // following day.
        f->ArrivalDate = f->DepartureDate.addSecs(5400);
        f->Status = jl::kTripStatusAdded;
        auto trip = std::make_shared<jl::TripObject>();
        trip->tripName = QLatin1String(t.name);
        trip->Status = jl::kTripStatusAdded;
        trip->tripFlights = {f};
        trip->startdate = f->DepartureDate;
        store.SaveTrip(trip);
        store.saveMyFlight(*f, trip);
    }
    // Runs after the loop so that the list holds both trips.
    store.populateTripList();
}

// Serves phone and tablet alike: env.isTablet() tells present() which family's screen to build.
// Trips are stored before it opens, and null is returned if no flight or no navigation controller
// results.
QWidget* receivedScreen(jl::shots::Env& env, bool withTrips, bool pickFirst = false) {
    if (withTrips) twoTrips(env);
    auto f = receivedFlight(env);
    if (!f) return nullptr;
    auto* root = new jl::ui::ViewController;
    env.showInNavigation(root);
    auto* nav = jl::WiFiController::present(root, env.services(), f, env.isTablet());
    if (!nav) return nullptr;
    jl::shots::Env::settle(700);
    // The cast gives null if another kind of screen is on top; the tap is then left out and the
    // window still photographed.
    auto* screen = qobject_cast<jl::WiFiController*>(nav->topViewController());
    // Row 1 of section 0, counted from 0. It goes through the panel's own selection handler, so
    // the panel changes as it would on a tap.
    if (pickFirst && screen)
        screen->panel()->didSelectRowAtIndexPath(screen->panel()->myTripsTableView(),
                                                 jl::ui::IndexPath::forRow(1, 0));
    jl::shots::Env::settle(100);
    return env.window();
}

// One nearby device, as the Wi-Fi browser lists it.
class OnePeer : public jl::sharing::PeerList {
public:
    // Reports browsing as available, so that the list of peers is worth asking for.
    bool hasBrowser() const override { return true; }
    QStringList peers() const override { return {QStringLiteral("Anna's Phone")}; }
};

}  // namespace

JL_SHOT("phone-WiFiController", 4.2) { return receivedScreen(env, true, true); }

JL_SHOT("phone-WiFiController-new", 4.2) { return receivedScreen(env, false); }

JL_SHOT("tablet-WiFicontrolleriPad", 4.2) { return receivedScreen(env, true, true); }

JL_SHOT("tablet-WiFicontrolleriPad-new", 4.2) { return receivedScreen(env, false); }

JL_SHOT("phone-FlightShareSheet-peer", 4.2) {
    // Replaced before the detail screen is built, so the sheet finds the one device. Ownership
    // passes to the services.
    env.services().setPeers(std::make_unique<OnePeer>());
    auto f = receivedFlight(env);
    if (!f) return nullptr;
    auto* screen = new jl::QZDetailStatusViewController(env.services());
    screen->setQzObj(f);
    env.showInNavigation(screen);
    env.settle(100);
    // Despite its name, this is the call that brings up the share sheet shown in the picture.
    screen->sendEMail();
    env.settle(100);
    return env.window();
}
