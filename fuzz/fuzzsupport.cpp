/*
 * Gives the fuzz targets a process set up once, with its files in a temporary home, and the shared
 * checks on flight answers. An answer is read directly and checked, then goes through the answer
 * assembly, and every flight that comes out has its derived values computed. A second check
 * compares a reading in parts with a whole one by their archives. Any violated expectation ends in
 * broken(), which aborts. initialize() has to run first, since the rest relies on its application
 * object and paths; the databases and the shared state are function statics that stay from one
 * input to the next.
 */
#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/answerparsers.h"
#include "core/appstate.h"
#include "core/flightobject.h"
#include "core/localstore.h"
#include "platform/foundation/keyedarchive.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/sqlite/statement.h"
#include "services/status/statusservice.h"

namespace jlfuzz {

// Only the first call has an effect, so a second one cannot build another application object or
// move the paths.
void initialize(int* argc, char*** argv) {
    static bool done = false;
    if (done) return;
    done = true;
    // A platform chosen from outside is kept; only an unset or empty variable becomes offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // No fuzzing run talks to the desktop (a notification, the secret service):
    // the session bus is one that cannot be reached.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/jetlore-fuzz-bus");
    // Qt keeps argc by reference: both live as long as the process.
    static int qtArgc = 1;
    // Qt gets the program name alone, so it never sees the fuzzer's own options; the null entry
    // ends the list as argv requires.
    static char* qtArgv[] = {(*argv)[0], nullptr};
    (void)argc;
    new QCoreApplication(qtArgc, qtArgv);  // lives as long as the process
    // Static because the directory is deleted with this object, while the paths set below point
    // into it for the whole run.
    static QTemporaryDir home;             // removed at exit
    jl::Paths::setDocuments(home.filePath(QStringLiteral("documents")));
    jl::Paths::setCaches(home.filePath(QStringLiteral("caches")));
    jl::Paths::setConfig(home.filePath(QStringLiteral("config")));
    jl::UserDefaults::setStandardPath(home.filePath(QStringLiteral("config/defaults.ini")));
    jl::StringTable::shared().setKeysMode(true);
}

// Runs what an input left queued. processEvents() does not carry out deleteLater(), so those
// deletions are sent separately, and second, because the events before them may ask for more.
// Without this, objects would pile up over many inputs.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Results are dropped: the calls are there to run the code on whatever values an input produced.
// updateData() goes first and may change the flight, hence the non-const reference.
void deriveAll(jl::FlightObject& f) {
    f.updateData();
    (void)f.trackingId();
    (void)f.getStatusMessage();
    (void)f.getDelayColorS();
    (void)f.getDelayTime();
    (void)f.getDelayTimeOnly();
    (void)f.getDelayTimeMsg();
    (void)f.getDelayDepColorS();
    (void)f.getDelayArrColorS();
    (void)f.getDelayDepTime();
    (void)f.getDelayArrTime();
    (void)f.getDelayDepTimeOnly();
    (void)f.getDelayArrTimeOnly();
    (void)f.getDelayDepTimeMsg();
    (void)f.getDelayArrTimeMsg();
    (void)f.getDepatureDesc();
    (void)f.getArrivalDesc();
    (void)f.getEstimatedDepatureDesc();
    (void)f.getEstimatedArrivalDesc();
    (void)f.getAirTime();
    (void)f.getDepDelayMsg();
    (void)f.getArrDelayMsg();
    (void)f.getDepatureDate();
    (void)f.getArrivalDate();
    (void)f.getEstimatedDepatureDate();
    (void)f.getEstimatedArrivalDate();
    (void)f.getDepatureDateOnly();
    (void)f.getArrivalDateOnly();
    (void)f.getDepatureDateShort();
    (void)f.getArrivalDateShort();
    (void)f.getDepatureDateShortWithOutAMPM();
    (void)f.getArrivalDateShortWithOutAMPM();
    (void)f.getEstimatedDepatureDateShortWithOutAMPM();
    (void)f.getEstimatedArrivalDateShortWithOutAMPM();
    (void)f.getDepatureDateOnlyAMPM();
    (void)f.getArrivalDateOnlyAMPM();
    (void)f.getEstimatedDepatureDateOnlyAMPM();
    (void)f.getEstimatedArrivalDateOnlyAMPM();
    (void)f.getPercentComplete();
    (void)f.intDeptime();
    (void)f.intArrtime();
}

namespace {

// Opened at the first call and kept for the process. The handle still belongs to the static
// connection, so callers must not close it.
sqlite3* referenceDatabase() {
    static jl::sql::Connection reference =
        jl::sql::Connection::openReadOnly(jl::Paths::inBundle(QStringLiteral("staticdb.sql")));
    if (!reference) broken("the bundle has no reference database (build jl_bundle)");
    return reference.handle();
}

// The records of a reading as they would be stored: their archives, one after another.
template <class T>
QByteArray archived(const QList<std::shared_ptr<T>>& records) {
    std::vector<jl::ArchiveValue> items;
    // (Writing an archive only reads its records.)
    for (const auto& r : records)
        items.push_back(
            jl::ArchiveValue::object(std::const_pointer_cast<std::remove_const_t<T>>(r)));
    return jl::KeyedArchiver::archivedData(jl::ArchiveValue::array(std::move(items)));
}
// The lists are joined in a fixed order, so two answers can be compared as plain bytes. The place
// of each airport among the flights is not part of it.
QByteArray archived(const jl::StatusAnswer& a) {
    return archived(a.flights) + archived(a.airports) + archived(a.airlines);
}

}  // namespace

// The whole reading is the yardstick for a division into two and into three parts.
void runAnswerInParts(const QByteArray& answer) {
    const jl::StatusAnswer whole = jl::readFlightHistory(answer, 1);
    for (int parts : {2, 3}) {
        const std::optional<jl::StatusAnswer> inParts =
            jl::readFlightHistoryInParts(answer, parts, /*threads=*/2);
        // No value means the answer was not divided, which is allowed for any input.
        if (!inParts) continue;
        // Only a whole answer of its own root that reads without error divides.
        if (!whole.started || !whole.recognised || whole.broken)
            broken("an answer divided that does not read whole without error");
        if (!inParts->started || !inParts->recognised || inParts->broken)
            broken("the parts' reading went otherwise than the whole one");
        // Counts are compared before contents so that a lost or doubled record is reported as
        // such.
        if (inParts->flights.size() != whole.flights.size() ||
            inParts->airports.size() != whole.airports.size() ||
            inParts->airlines.size() != whole.airlines.size())
            broken("the parts made another number of records than the whole reading");
        // Needs its own comparison, because archived() leaves these positions out.
        if (inParts->flightsBeforeAirport != whole.flightsBeforeAirport)
            broken("an airport in another place in the parts than in the whole reading");
        // The lists hold shared pointers, which would compare by address; the archives compare
        // what the records contain.
        if (archived(*inParts) != archived(whole))
            broken("the parts made other records than the whole reading");
    }
}

// Reads the answer twice, first with the reader alone and then through the assembly. The state and
// the service are new for each call, so one input's flights do not reach the next.
void runAnswer(const QByteArray& answer, bool verify) {
    // The reader alone: every record it hands out is one, each airport knows its place.
    const jl::StatusAnswer read = verify ? jl::readScheduleVerify(answer, referenceDatabase())
                                         : jl::readFlightHistory(answer);
    // Empty input is the one case in which the reader may report that nothing was started.
    if (!answer.isEmpty() && !read.started) broken("a non-empty answer was never started");
    for (const auto& f : read.flights)
        if (!f) broken("a null flight handed over");
    for (const auto& a : read.airports)
        if (!a) broken("a null airport handed over");
    for (const auto& a : read.airlines)
        if (!a) broken("a null airline handed over");
    // One entry is due per airport: two airports need two entries, and none need an empty list.
    if (read.flightsBeforeAirport.size() != size_t(read.airports.size()))
        broken("an airport without its place in the document");
    // The answer assembly over the same bytes.
    jl::AppDelegateState state;
    // The assembly gets the same reference database as the direct reading above.
    if (verify) state.staticdatabaseOverride = referenceDatabase();
    jl::StatusService status{state};
    jl::StatusRequest request;
    request.aboveThreeDays = verify;
    status.runOnAnswer(answer, request);
    if (status.parsingState() != jl::ParsingState::Ready)
        broken("the answer assembly did not end ready");
    for (const auto& f : *status.answer().JetloreObjects) deriveAll(*f);
}

// Does not return, and callers rely on that when they go on to use the value they just checked.
// The message is flushed first because abort() need not write out buffered output; the abort is
// what the fuzzer records as a crash.
void broken(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

// Returns the same state on every call, and the store is not reset between inputs. The state is
// declared after the store it points to, so it is destroyed before it.
jl::AppDelegateState& sharedUserDatabase() {
    static jl::LocalStore store;
    static jl::AppDelegateState state;
    // The initialiser of a static runs once, which keeps the setup to the first call. The database
    // is put in place before it is initialised, and the shared pointers are set only when both are
    // done.
    static const bool made = [] {
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
        state.store = &store;
        jl::AppDelegateState::setShared(&state);
        jl::LocalStore::setShared(&store);
        return true;
    }();
    (void)made;
    return state;
}

}  // namespace jlfuzz
