#pragma once
#include <QString>

namespace jl {

class AppDelegateState;

// The user's note on a flight imported from TripIt, kept in the user database's
// flightNotes(noteid, tripid, objectid, notes) under the TripIt ids of the flight's
// air object (its trip_id and Objid). Every statement runs under the database's
// busy flag. Notes on the user's own trip flights live in the trip store instead.
class CustomNotes {
public:
    // Loads the first note stored for the pair, if any.
    CustomNotes(qint64 tripitId, qint64 objectId);
    CustomNotes(AppDelegateState& state, qint64 tripitId, qint64 objectId);

    // The note text (null when none is stored; stored as NULL when null) and its
    // row (0 while it has none).
    QString notes;
    qint64 noteid = 0;

    // Updates the note's row, or inserts one for the pair when it has none yet.
    void saveNotesWithTripitId(qint64 tripitId, qint64 objectId);
    void updateNotes();
    void deleteNotes();

private:
    AppDelegateState& state_;
};

}  // namespace jl
