/*
 * Carries one note between memory and its flightNotes row: construction looks the row up by the
 * two ids, and from then on noteid alone decides whether a save inserts or updates and whether a
 * delete runs.
 */
#include "core/customnotes.h"

#include "core/appstate.h"
#include "core/localstore.h"
#include "platform/sqlite/statement.h"

namespace jl {

namespace {
// The busy flag of the state's store (a flag of its own when it has none).
sql::BusyFlag& flagOf(AppDelegateState& state) {
    // Static, so the returned reference stays valid; states without a store share it.
    static sql::BusyFlag none;
    return state.store ? state.store->busyFlag() : none;
}
}  // namespace

CustomNotes::CustomNotes(qint64 tripitId, qint64 objectId)
    : CustomNotes(appDelegate(), tripitId, objectId) {}

CustomNotes::CustomNotes(AppDelegateState& state, qint64 tripitId, qint64 objectId)
    : state_(state) {
    // Declared before the statement, so it is destroyed after it.
    sql::BusyGuard guard(flagOf(state_));
    sql::Statement s(state_.database(),
                     "select noteid,notes from flightNotes where tripid=? and objectid=?");
    s.bindInt(1, tripitId).bindInt(2, objectId);
    // With no row, noteid stays 0 and a later save inserts.
    if (s.next()) {
        noteid = s.integer(0);
        notes = s.text(1);
    }
}

void CustomNotes::saveNotesWithTripitId(qint64 tripitId, qint64 objectId) {
    // Once a row is known, the ids passed in are ignored.
    if (noteid >= 1) {
        updateNotes();
        return;
    }
    sql::BusyGuard guard(flagOf(state_));
    sql::Statement s(state_.database(),
                     "insert into flightNotes(tripid,objectid,notes) values(?,?,?)");
    s.bindInt(1, tripitId).bindInt(2, objectId).bind(3, notes);
    // A failed insert leaves noteid at 0, so the next save inserts again.
    if (s && s.step() == SQLITE_DONE) noteid = sqlite3_last_insert_rowid(state_.database());
}

void CustomNotes::updateNotes() {
    if (noteid <= 0) return;
    sql::BusyGuard guard(flagOf(state_));
    sql::Statement s(state_.database(), "update flightNotes set notes=? where noteid=?");
    s.bind(1, notes).bindInt(2, noteid);
    s.step();
}

void CustomNotes::deleteNotes() {
    // Without a row, this returns before taking the flag.
    if (noteid <= 0) return;
    sql::BusyGuard guard(flagOf(state_));
    sql::Statement s(state_.database(), "delete from flightNotes where noteid=?");
    s.bindInt(1, noteid);
    s.step();
}

}  // namespace jl
