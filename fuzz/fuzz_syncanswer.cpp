// The trip-sync service's answer to a pass, applied to a real store: whatever it
// says, nothing crashes and no row the service does not hold is deleted.
#include "core/appstate.h"
#include "core/localstore.h"
#include "core/tripstore.h"
#include "fuzzsupport.h"
#include "platform/sqlite/statement.h"
#include "services/trips/plenkoobject.h"

namespace {

jl::LocalStore* g_store = nullptr;

qint64 count(const char* sql) {
    jl::sql::Statement s(g_store->database(), sql);
    return s.next() ? s.integer(0) : -1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    jl::AppDelegateState& state = jlfuzz::sharedUserDatabase();
    jl::LocalStore& store = *state.store;
    static jl::TripStore trips(state);
    trips.tripsTableMigration();
    jl::PlenkoObject::sharedPlenkoObject().setTripStore(&trips);
    // A trip of the device's own that the service never held.
    jl::sql::execScript(store.database(),
                        "insert into PLENKOTRIPS(TRIPID,PLENKOTRIPID,Lastupdated,Status) "
                        "values(1,NULL,0,1)");
    g_store = &store;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    jl::PlenkoObject::sharedPlenkoObject().syncAnswered(
        QString::fromUtf8(jlfuzz::bytes(data, size)));
    if (count("select count(*) from PLENKOTRIPS where TRIPID=1") != 1)
        jlfuzz::broken("a trip the service never held was deleted");
    return 0;
}
