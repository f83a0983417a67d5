// The trip store on a user database in a temporary documents folder:
//  - building the trip list of 50 trips of 4 flights each (25 local trips, half
//    of their flights with a saved status answer, and 25 TripIt trips); goal:
//    under 10 ms median; measured as the rebuild after a change (rows that did not
//    change are not decoded again) and as the first build after start;
//  - saving one found flight (with its status answer) into a trip; goal: under
//    2 ms median;
//  - baselines: the same rows read with plain SQLite statements, blobs untouched,
//    and one plain insert of a row of the same size (most of a save is the
//    commit's wait for the disk).
#include "core/tripstore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "core/appstate.h"
#include "core/localstore.h"
#include "core/servicevalues.h"
#include "core/tripitrecords.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/userdefaults.h"
#include "platform/sqlite/statement.h"

namespace {

// Times building the trip list and saving one flight, next to two baselines that run bare SQL on
// the same database. One function-local fixture serves every benchmark: whichever runs first
// builds it, and rows written by one stay there for the next. By default benchmarks run in the
// order of their BENCHMARK lines, so both list builds and the plain read see just the seeded
// trips, and the benchmarks that write come last. Local trips are seeded through the trip store,
// TripIt trips through direct inserts of keyed archives.
constexpr int kTrips = 50, kFlights = 4;
// makeFlight takes its indexes modulo a literal 8, so this list must keep at least eight entries.
const char* const kAirports[] = {"NRT", "SFO", "JFK", "LHR", "FRA", "SYD", "HNL", "LAX"};

// Copies the codes, dates and tracking id from the flight, so the flight must be complete first,
// its tracking id included. The other texts are constants, which keeps the archived answers close
// to one size.
std::shared_ptr<jl::FlightObject> answerFor(const jl::TripFlight& f) {
    auto a = std::make_shared<jl::FlightObject>();
    a->AirlineCode = f.AirlineCode;
    a->FlightNumber = f.FlightNumber;
    a->AirportCode = f.AirportCode;
    a->DAirportCode = f.DAirportCode;
    a->AirportName = QStringLiteral("Departure International Airport");
    a->DAirportName = QStringLiteral("Arrival International Airport");
    a->City = QStringLiteral("Departure City");
    a->DCity = QStringLiteral("Arrival City");
    a->StatusCode = QStringLiteral("S");
    a->Status = QStringLiteral("Scheduled");
    a->PublishedDepartureDate = jl::service::formatServiceTime(f.DepartureDate);
    a->PublishedArrivalDate = jl::service::formatServiceTime(f.ArrivalDate);
    a->ScheduledGateDepartureDate = a->PublishedDepartureDate;
    a->ScheduledGateArrivalDate = a->PublishedArrivalDate;
    a->DepartureAirportTimeZoneOffset = QStringLiteral("9");
    a->ArrivalAirportTimeZoneOffset = QStringLiteral("-8");
    a->DepartureGate = QStringLiteral("31");
    a->ArrivalGate = QStringLiteral("A4");
    a->ScheduledAircraftType = QStringLiteral("B744");
    a->ActualAircraftType = QStringLiteral("B744");
    a->setTrackingId(f.trackingId);
    return a;
}

// Depends on its arguments alone, so equal arguments give an equal flight. Trip 3, flight 2
// becomes number 32 from SYD (index 5) to HNL (index 6). Numbers stay distinct between trips while
// i is below 10.
std::shared_ptr<jl::TripFlight> makeFlight(int trip, int i) {
    auto f = std::make_shared<jl::TripFlight>();
    f->AirlineCode = QStringLiteral("JL");
    f->AirlineName = QStringLiteral("Japan Air");
    f->FlightNumber = QString::number(trip * 10 + i);
    f->AirportCode = QString::fromLatin1(kAirports[(trip + i) % 8]);
    // The arrival index is the next flight's departure index, so the flights of a trip connect.
    f->DAirportCode = QString::fromLatin1(kAirports[(trip + i + 1) % 8]);
    f->AirportName = f->AirportCode + QStringLiteral(" Airport");
    f->DAirportName = f->DAirportCode + QStringLiteral(" Airport");
    f->City = QStringLiteral("City");
    f->DCity = QStringLiteral("City");
    // Trips start three days apart and flights ten hours apart. The fourth flight lands 3 * 36000
    // + 30000 = 138000 seconds after the trip's start, well before the next trip at 259200. The
    // sum is int arithmetic: trip 900, used by the save benchmark, gives 1533280000, still below
    // the 32-bit limit.
    f->DepartureDate = jl::service::wallClockFromSecs(1300000000 + trip * 86400 * 3 + i * 36000);
    f->ArrivalDate = f->DepartureDate.addSecs(30000);
    f->Status = jl::kTripStatusAdded;
    f->updateTrackingId();
    return f;
}

// A documents folder with a started user database holding the trips.
struct Fixture {
    // Members are destroyed in reverse order: the trip store goes before the state and database it
    // works on, and the folder is removed last.
    QTemporaryDir dir;
    jl::LocalStore store;
    jl::AppDelegateState state;
    std::unique_ptr<jl::TripStore> trips;

    Fixture() {
        // Both paths are set before the store makes its database copy, so everything lands in the
        // temporary folder.
        jl::Paths::setDocuments(dir.filePath(QStringLiteral("documents")));
        jl::UserDefaults::setStandardPath(dir.filePath(QStringLiteral("defaults.ini")));
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
        store.migrationforAddingTrips();
        store.migrationforAddingNotes();
        store.migrationforAddingPushNotifications();
        // The trip store reaches the database through this pointer, so it is set before the store
        // is made and migrated.
        state.store = &store;
        trips = std::make_unique<jl::TripStore>(state);
        trips->setTabletVariant(false);
        trips->tripsTableMigration();

        // Spans the whole seeding, so the inserts below share one commit instead of each waiting
        // for the disk.
        jl::sql::Transaction tx(store.database());
        for (int t = 0; t < kTrips / 2; ++t) {
            auto trip = std::make_shared<jl::TripObject>();
            trip->tripName = QStringLiteral("Trip %1").arg(t);
            trips->SaveTrip(trip);
            for (int i = 0; i < kFlights; ++i) {
                auto f = makeFlight(t, i);
                // Flights 0 and 2 of each trip get an answer, 50 of the 100 local flights.
                if (i % 2 == 0) f->qzobj = answerFor(*f);
                trips->saveMyFlight(*f, trip);
            }
        }
        for (int t = kTrips / 2; t < kTrips; ++t) {
            jl::sql::Statement s(
                store.database(),
                "insert into Tripit(tripid,tripitid,tripname,startdate,lastupdated,issyncing) "
                "values(NULL,?,?,0,0,0)");
            // The id 1000 + t, 1025 to 1049 here, is repeated in the tripitobjects row below and
            // ties the two together.
            s.bindInt(1, 1000 + t).bind(2, QStringLiteral("TripIt %1").arg(t));
            s.step();
            auto air = std::make_shared<jl::AirObject>();
            // Segment needs a list before the append below can reach through it.
            air->Segment.emplace();
            std::vector<jl::ArchiveValue> answers;
            for (int i = 0; i < kFlights; ++i) {
                auto f = makeFlight(t, i);
                auto seg = std::make_shared<jl::AirSegment>();
                seg->marketing_airline_code = f->AirlineCode;
                seg->marketing_airline = f->AirlineName;
                seg->marketing_flight_number = f->FlightNumber;
                seg->start_airport_code = f->AirportCode;
                seg->end_airport_code = f->DAirportCode;
                seg->start_city_name = f->City;
                seg->end_city_name = f->DCity;
                // Each pair holds the address of a segment field and the time to write there, so
                // one body fills both the start and the end.
                for (auto [side, when] : {std::pair{&seg->StartDateTime, f->DepartureDate},
                                          std::pair{&seg->EndDateTime, f->ArrivalDate}}) {
                    *side = std::make_shared<jl::DateAndTime>();
                    (*side)->date = when.toString(QStringLiteral("yyyy-MM-dd"));
                    (*side)->time = when.toString(QStringLiteral("HH:mm:ss"));
                    (*side)->utc_offset = QStringLiteral("+09:00");
                }
                air->Segment->append(seg);
                // Pushed in step with the segments, so answer k belongs to segment k. Unlike the
                // local flights, every TripIt flight has one.
                answers.push_back(jl::ArchiveValue::object(answerFor(*f)));
            }
            jl::sql::Statement o(
                store.database(),
                "insert into tripitobjects(tripitobjid,tripitid,objectdata,issyncing,qzobj) "
                "values(?,?,?,0,?)");
            o.bindInt(1, 5000 + t)
                .bindInt(2, 1000 + t)
                .bindBlob(3, jl::KeyedArchiver::archivedData(*air))
                .bindBlob(4, jl::KeyedArchiver::archivedData(
                                 jl::ArchiveValue::array(std::move(answers))));
            o.step();
        }
        tx.commit();
    }
};

// Call it ahead of the timing loop: the first call pays for creating and seeding the database.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_PopulateTripList(benchmark::State& state) {
    Fixture& f = fixture();
    // The same store is rebuilt each round, so what it kept from the round before can be reused.
    for (auto _ : state) {
        f.trips->populateTripList();
        benchmark::DoNotOptimize(f.trips->tripList().size());
    }
    // Counted from the built list rather than from the constants, so the label shows what was
    // really loaded.
    qsizetype flights = 0;
    for (const auto& t : f.trips->tripList()) flights += t->tripFlights.size();
    state.SetLabel(QStringLiteral("%1 trips, %2 flights")
                       .arg(f.trips->tripList().size())
                       .arg(flights)
                       .toStdString());
}
BENCHMARK(BM_PopulateTripList)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The first build after start: every archive decoded.
void BM_PopulateTripListFirstBuild(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // A new store has nothing decoded yet but reads the same database through the shared
        // state. Its making and destruction are timed too.
        jl::TripStore fresh(f.state);
        fresh.populateTripList();
        benchmark::DoNotOptimize(fresh.tripList().size());
    }
}
BENCHMARK(BM_PopulateTripListFirstBuild)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Steps through every row and adds up column lengths without decoding a blob; a NULL column adds
// 0. Preparing the four statements is part of the time.
void BM_PlainRowsRead(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        qint64 bytes = 0;
        for (const char* sql : {"select * from PLENKOTRIPS", "select * from PLENKOOBJECTS",
                                "select * from tripit", "select * from tripitobjects"}) {
            jl::sql::Statement s(f.store.database(), sql);
            while (s.next())
                for (int c = 0; c < s.columnCount(); ++c)
                    bytes += sqlite3_column_bytes(s.handle(), c);
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_PlainRowsRead)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_SaveFoundFlightIntoTrip(benchmark::State& state) {
    Fixture& f = fixture();
    auto trip = std::make_shared<jl::TripObject>();
    trip->tripName = QStringLiteral("Saving");
    // Saved ahead of the loop, so the flights have a stored trip to join and its insert is not
    // timed.
    f.trips->SaveTrip(trip);
    int n = 0;
    for (auto _ : state) {
        // Cycles through eight flights, numbers 9000 to 9007, so the ninth save brings the first
        // flight again. Making the flight and its answer is timed along with the save.
        auto flight = makeFlight(900, n++ % 8);
        flight->qzobj = answerFor(*flight);
        f.trips->saveMyFlight(*flight, trip);
        benchmark::DoNotOptimize(flight->rowId);
    }
}
// Baseline: one plain insert of a row of the same size, committed the same way.
void BM_PlainInsert(benchmark::State& state) {
    Fixture& f = fixture();
    // The library may call this function several times on the one database, so the table can
    // already exist.
    jl::sql::execScript(f.store.database(),
                        "create table if not exists baseline(a integer, b blob, c blob)");
    QByteArray data, detail;
    {
        // Takes the blobs of one stored flight as the payload. The block ends the select before
        // the inserts start; with no row, both arrays stay empty.
        jl::sql::Statement s(f.store.database(),
                             "select Objectdata,Objectdetail from PLENKOOBJECTS limit 1");
        if (s.next()) {
            data = s.blob(0);
            detail = s.blob(1);
        }
    }
    for (auto _ : state) {
        // Prepared anew each round and run outside any transaction, so every insert commits by
        // itself.
        jl::sql::Statement s(f.store.database(), "insert into baseline values(?,?,?)");
        s.bindInt(1, 1).bindBlob(2, data).bindBlob(3, detail);
        benchmark::DoNotOptimize(s.step());
    }
}
BENCHMARK(BM_PlainInsert)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_SaveFoundFlightIntoTrip)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The exit code is 0 whatever the timings; the goals have to be compared with the report by
    // hand.
    return 0;
}
