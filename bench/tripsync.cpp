// One trip-sync pass of 100 changed flights against the in-process stand-in:
// re-reading the rows, building and sending the document, the service's work,
// and applying its answer through the trip store. Goal: under 100 ms median.
#include <benchmark/benchmark.h>

#include "benchmain.h"

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "core/appstate.h"
#include "core/localstore.h"
#include "core/servicevalues.h"
#include "core/tripstore.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/sqlite/statement.h"
#include "platform/system/secretstore.h"
#include "services/trips/plenkoobject.h"
#include "standin.h"
#include "tripsyncservice.h"

namespace {

struct World {
    QTemporaryDir dir;
    jl::LocalStore store;
    jl::AppDelegateState state;
    // Made before the constructor body runs, when state.store is still unset, so it must not be
    // used until the body has set it.
    jl::TripStore trips{state};
    jl::standin::Server server;
    jl::standin::TripSyncService service{"k", "s"};
    bool ready = false;

    World() {
        jl::Paths::setDocuments(dir.filePath("documents"));
        jl::UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
        jl::SecretStore::shared().setBackend(jl::SecretStore::Backend::File);
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
        state.store = &store;
        // The shared objects keep pointers into this World, so it has to outlive every pass; the
        // benchmark holds it in a static.
        jl::AppDelegateState::setShared(&state);
        jl::LocalStore::setShared(&store);
        trips.tripsTableMigration();
        jl::PlenkoObject::sharedPlenkoObject().setTripStore(&trips);
        service.oauth().addAccount("bench@example.com", "pw");
        service.installOn(server);
        if (server.start(0, "127.0.0.3") < 0) return;
        auto& d = jl::Deployment::shared();
        // Read after the start, because port 0 lets the system choose the port. The key and secret
        // below must equal those given to `service`.
        d.set("tripsync/apiroot", server.baseUrl() + "/api");
        d.set("tripsync/consumer_key", "k");
        d.set("tripsync/consumer_secret", "s");

        // 25 trips of 4 flights.
        for (int t = 0; t < 25; ++t) {
            auto trip = std::make_shared<jl::TripObject>();
            trip->tripName = QStringLiteral("Trip %1").arg(t);
            trip->Status = jl::kTripStatusAdded;
            trips.SaveTrip(trip);
            for (int i = 0; i < 4; ++i) {
                jl::TripFlight f;
                f.AirlineCode = "JL";
                f.AirlineName = "JL Air";
                // Runs from 100 to 199 (24 * 4 + 3 = 99 for the last), so no two flights share a
                // number.
                f.FlightNumber = QString::number(100 + t * 4 + i);
                f.AirportCode = "NRT";
                f.AirportName = "Narita";
                f.City = "Tokyo";
                f.DAirportCode = "SFO";
                f.DAirportName = "San Francisco";
                f.DCity = "San Francisco";
                // Day i + 1 padded to two digits: flight 0 leaves on 2011-04-01, flight 3 on
                // 2011-04-04, the same in every trip.
                f.DepartureDate = jl::service::wallClock(
                    QStringLiteral("2011-04-%1 09:00:00").arg(i + 1, 2, 10, QLatin1Char('0')));
                f.ArrivalDate = f.DepartureDate.addSecs(9 * 3600);
                f.Status = jl::kTripStatusAdded;
                // Needs the SaveTrip above to have run, as the trip's id is read here.
                f.localtripid = trip->tripid;
                trips.saveMyFlight(f, trip);
            }
        }
        auto& p = jl::PlenkoObject::sharedPlenkoObject();
        p.loginToTripIt_plenko();
        // The login call below waits for this address to arrive.
        if (!jl::runMainLoopUntil([&] { return !p.oauthAPI()->url_plenko().isEmpty(); }, 10))
            return;
        p.oauthAPI()->loginAuthenticate({{"useremail", "bench@example.com"}, {"password", "pw"}});
        if (!jl::runMainLoopUntil([&] { return p.oauthAPI()->authenticationState() == 4; }, 10))
            return;
        ready = pass();  // the first pass sends the adds and brings the service ids
    }
    // True means the pass ended in time, not that it succeeded. The wait relies on isSync being
    // raised before syncPlenkoData returns; otherwise it would end at once.
    bool pass() {
        auto& p = jl::PlenkoObject::sharedPlenkoObject();
        p.syncPlenkoData();
        return jl::runMainLoopUntil([&] { return !p.isSync; }, 10);
    }
};

void BM_SyncPassOf100ChangedFlights(benchmark::State& st) {
    static World world;
    if (!world.ready) {
        st.SkipWithError("the stand-in could not be reached");
        return;
    }
    for (auto _ : st) {
        st.PauseTiming();
        // With no where clause this marks all 100 flights, so each pass has the full load to send.
        // The pause keeps the update out of the time.
        jl::sql::Statement s(world.store.database(), "update PLENKOOBJECTS set Status=2");
        s.step();
        jl::UserDefaults::standard().setString("isDatabaseQuery", "yes");
        st.ResumeTiming();
        if (!world.pass()) st.SkipWithError("a pass did not end");
    }
}
BENCHMARK(BM_SyncPassOf100ChangedFlights)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return bench::runInWidgetApp(argc, argv); }
