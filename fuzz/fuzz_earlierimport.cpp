// The earlier version's database (FlightHistory.sql in the documents folder) as
// any bytes, through the one-time import into a real user database: an import
// either carries the file over whole (the file gone, the import recorded, every
// trip's flights readable as the trip list reads them) or leaves the user
// database and the query as they were and keeps the file.
#include <QFile>

#include "core/appstate.h"
#include "core/earlierimport.h"
#include "core/localstore.h"
#include "core/recents.h"
#include "core/tripmodel.h"
#include "fuzzsupport.h"
#include "platform/foundation/keyedarchive.h"
#include "platform/foundation/privatefiles.h"
#include "platform/sqlite/statement.h"

namespace {

jl::LocalStore* g_store = nullptr;
jl::AppDelegateState* g_state = nullptr;
jl::RecentLists* g_recents = nullptr;

qint64 count(const char* sql) {
    jl::sql::Statement s(g_store->database(), sql);
    return s.next() ? s.integer(0) : -1;
}

// What the import writes, gone again: each input meets the same user database.
void resetUserDatabase() {
    jl::sql::execScript(g_store->database(),
                        "delete from Trips; delete from recentairports; "
                        "delete from recentairlines; drop table if exists earlierimports;");
    g_state->StatusQuery = 0;
    g_state->history = std::make_shared<jl::HistoryObj>();
}

// Every trip's flights as the trip list decodes them: a dictionary from day to
// a list of flights.
void readTrips() {
    static const jl::ArchiveClassSet classes = jl::TripFlight::archiveClasses();
    jl::sql::Statement s(g_store->database(), "select flights from Trips");
    while (s.next()) {
        const jl::UnarchiveResult r = jl::KeyedUnarchiver::unarchive(s.blob(0), classes);
        if (!r.ok()) jlfuzz::broken("an imported trip's flights do not read back");
        for (const jl::ArchiveValue& day : r.root.items())
            for (const jl::ArchiveValue& item : day.items())
                if (auto f = item.toObject<jl::TripFlight>(); !f)
                    jlfuzz::broken("an imported trip holds something else than a flight");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    jl::AppDelegateState& state = jlfuzz::sharedUserDatabase();
    jl::LocalStore& store = *state.store;
    static jl::RecentLists recents(store);
    g_store = &store;
    g_state = &state;
    g_recents = &recents;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resetUserDatabase();
    const QString file = jl::EarlierVersionImport::path();
    if (!jl::files::writeAtomically(file, jlfuzz::bytes(data, size))) return 0;
    jl::EarlierVersionImport import(*g_state, *g_store, *g_recents, nullptr);
    const auto result = import.run();
    const bool kept = QFile::exists(file);
    using Result = jl::EarlierVersionImport::Result;
    if (result == Result::Imported) {
        if (kept) jlfuzz::broken("an imported file was kept");
        if (count("select count(*) from earlierimports") != 1)
            jlfuzz::broken("an import without its record");
        readTrips();
        (void)g_state->history->DepartureDate.toString();
    } else {
        if (result == Result::Restored) jlfuzz::broken("a file there taken for none");
        if (!kept) jlfuzz::broken("a file that was not imported is gone");
        if (count("select count(*) from Trips") != 0 ||
            count("select count(*) from recentairports") != 0 ||
            count("select count(*) from recentairlines") != 0)
            jlfuzz::broken("a refused import left rows behind");
        if (g_state->StatusQuery != 0 || g_state->history->FlightNumber.size() != 0)
            jlfuzz::broken("a refused import changed the query");
        QFile::remove(file);
    }
    return 0;
}
