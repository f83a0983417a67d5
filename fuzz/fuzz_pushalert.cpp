// The push payload's consumer: a payload as the push channel hands it over (a
// line of at most 64 KiB that is a JSON object with an "aps" object) or as the
// --push-payload launch option gives it (a JSON object of at most 256 KiB),
// received while the application is active or not, against a trip list. An
// alert is offered at most once and only for a payload that names a flight; a
// flight is opened only when the payload names it (its object id or its
// tracking id); an alert received in the background leaves no id behind.
//
// The first byte of the input picks the source and whether the application is
// active; the rest is the payload.
#include "core/appstate.h"
#include "core/localstore.h"
#include "core/servicevalues.h"
#include "core/tripmodel.h"
#include "fuzzsupport.h"
#include "platform/system/launchoptions.h"
#include "platform/system/push.h"
#include "services/alerts/detailsneighbour.h"
#include "services/trips/tripsservice.h"

namespace {

jl::AppDelegateState* g_state = nullptr;
jl::AppDetailsNeighbour* g_alerts = nullptr;
bool g_active = true;
int g_arrived = 0;
QList<std::shared_ptr<jl::TripFlight>> g_opened;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    jl::AppDelegateState& state = jlfuzz::sharedUserDatabase();
    static jl::TripsService trips(state);
    trips.store().tripsTableMigration();
    // A trip of three flights, two of them with the same tracking id.
    auto trip = std::make_shared<jl::TripObject>();
    trip->tripName = QStringLiteral("Spring");
    for (const char* number : {"100", "200", "100"}) {
        auto f = std::make_shared<jl::TripFlight>();
        f->AirlineCode = QStringLiteral("AA");
        f->FlightNumber = QString::fromLatin1(number);
        f->AirportCode = QStringLiteral("JFK");
        f->DAirportCode = QStringLiteral("LAX");
        f->DepartureDate = jl::service::wallClock(QStringLiteral("2011-06-15 10:30:00"));
        f->ArrivalDate = jl::service::wallClock(QStringLiteral("2011-06-15 13:45:00"));
        f->flightPlenkoid = QStringLiteral("O-%1").arg(trip->tripFlights.size());
        trip->tripFlights << f;
    }
    trips.store().tripList() << trip;

    static jl::AppDetailsNeighbour alerts;
    alerts.setTrips(&trips);
    alerts.setIsActive([] { return g_active; });
    alerts.setTripFlightOpener([](const auto&, const auto& flight) { g_opened << flight; });
    QObject::connect(&alerts, &jl::AppDetailsNeighbour::alertArrived,
                     [](const QString& text) { ++g_arrived; });
    g_state = &state;
    g_alerts = &alerts;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool fromLaunch = data[0] & 1;
    g_active = data[0] & 2;
    const QByteArray bytes = jlfuzz::bytes(data + 1, size - 1);
    std::optional<QVariantMap> payload;
    if (fromLaunch) {
        jl::LaunchOptions options;
        if (jl::LaunchOptions::fromArguments({}, QString::fromUtf8(bytes), &options, nullptr))
            payload = options.remoteNotification();
    } else {
        payload = jl::pushPayloadFromLine(bytes);
    }
    if (!payload) return 0;

    g_arrived = 0;
    g_opened.clear();
    g_state->viewTrackingId.clear();
    g_state->flightobjectid.clear();
    g_alerts->didReceiveRemoteNotification(*payload);

    const QVariant tracking = payload->value(QStringLiteral("trackingid"));
    const QVariant object = payload->value(QStringLiteral("objectid"));
    const QString trackingId =
        tracking.typeId() == QMetaType::QString ? tracking.toString() : QString();
    const QString objectId = object.toString();
    if (g_arrived > 1) jlfuzz::broken("one alert offered twice");
    if (g_arrived && (!g_active || (trackingId.isEmpty() && objectId.isEmpty())))
        jlfuzz::broken("an alert offered that names no flight or in the background");
    for (const auto& f : g_opened)
        if (f->flightPlenkoid != objectId && (trackingId.isEmpty() || f->trackingId != trackingId))
            jlfuzz::broken("a flight opened that the alert does not name");
    if (!g_active && (!g_state->viewTrackingId.isEmpty() || !g_state->flightobjectid.isEmpty()))
        jlfuzz::broken("an alert received in the background left its ids behind");
    jlfuzz::settle();
    return 0;
}
