/*
 * Keeps the tracking ids of registered flights in the user database. Each call first checks that
 * the store, its database and the id exist, then holds the busy flag while its statement runs. The
 * flag's guard is declared before the statement, so it is released after the statement is finished
 * with.
 */
#include "apnstracking.h"

#include "core/appstate.h"
#include "core/localstore.h"
#include "platform/foundation/clock.h"
#include "platform/sqlite/busyflag.h"
#include "platform/sqlite/statement.h"

namespace jl {

APNSTracking& APNSTracking::sharedAPNSTracking() {
    static APNSTracking shared;
    return shared;
}

// A repeated id is ignored by the insert, so the first row and its creation date stay.
void APNSTracking::addTracking(const QString& trackingId) {
    AppDelegateState& s = AppDelegateState::shared();
    if (!s.store || !s.store->database() || trackingId.isNull()) return;
    sql::BusyGuard guard(s.store->busyFlag());
    sql::Statement st(
        s.store->database(),
        "insert or ignore into flightNotifications(trackingid,createddate) values(?,?)");
    if (!st) return;
    // The date is stored as seconds since the epoch with a fraction: 1500 milliseconds become 1.5.
    st.bind(1, trackingId).bind(2, double(Clock::now().toMSecsSinceEpoch()) / 1000.0);
    st.step();
}

bool APNSTracking::isTracking(const QString& trackingId) {
    AppDelegateState& s = AppDelegateState::shared();
    if (!s.store || !s.store->database() || trackingId.isNull()) return false;
    sql::BusyGuard guard(s.store->busyFlag());
    // Asked for every trip row a table fills: prepared once and kept.
    sql::KeptStatement st =
        s.store->keptStatement("select 1 from flightNotifications where trackingid=?");
    if (!*st) return false;
    // The kept statement is shared between calls, so the id is bound anew each time.
    st->bind(1, trackingId);
    return st->next();
}

void APNSTracking::delTracking(const QString& trackingId) {
    AppDelegateState& s = AppDelegateState::shared();
    if (!s.store || !s.store->database() || trackingId.isNull()) return;
    sql::BusyGuard guard(s.store->busyFlag());
    sql::Statement st(s.store->database(), "delete from flightNotifications where trackingid=?");
    if (!st) return;
    st.bind(1, trackingId);
    st.step();
}

}  // namespace jl
