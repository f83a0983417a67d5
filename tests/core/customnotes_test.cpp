// Notes on TripIt flights.
#include "core/customnotes.h"

#include "core/tripfixture.h"

using namespace jl;

namespace {

using CustomNotesTest = TripStoreTest;

// A noteid of 0 with null notes means the pair has no row yet. Saving fills in the id, and the
// second save must keep it, or the pair would end up with two rows.
TEST_F(CustomNotesTest, TwoSavesGiveOneRowAndAnEmptyNoteStays) {
    CustomNotes n(state, 12, 34);
    EXPECT_EQ(n.noteid, 0);
    EXPECT_TRUE(n.notes.isNull());
    n.notes = QStringLiteral("aisle, please");
    n.saveNotesWithTripitId(12, 34);
    const qint64 id = n.noteid;
    ASSERT_GT(id, 0);
    // This text is empty but not null, and that difference must survive being stored and read
    // back.
    n.notes = QStringLiteral("");
    n.saveNotesWithTripitId(12, 34);
    EXPECT_EQ(n.noteid, id);
    EXPECT_EQ(countRows(db(), "select count(*) from flightNotes"), 1);

    CustomNotes again(state, 12, 34);
    EXPECT_EQ(again.noteid, id);
    EXPECT_FALSE(again.notes.isNull()) << "an empty note is kept, not removed";
    EXPECT_TRUE(again.notes.isEmpty());
    // Trip 12 has a note, but object 35 does not: both ids must match.
    EXPECT_TRUE(CustomNotes(state, 12, 35).notes.isNull());

    again.deleteNotes();
    EXPECT_EQ(countRows(db(), "select count(*) from flightNotes"), 0);
    EXPECT_FALSE(store.isDBinuse());
}

TEST_F(CustomNotesTest, PairWithTwoRowsReadsTheFirstAndANullNoteIsNull) {
    ASSERT_TRUE(
        sql::execScript(db(),
                        "insert into flightNotes(tripid,objectid,notes) values(1,2,'first');"
                        "insert into flightNotes(tripid,objectid,notes) values(1,2,'second');"
                        "insert into flightNotes(tripid,objectid,notes) values(3,4,NULL);"));
    EXPECT_EQ(CustomNotes(state, 1, 2).notes, "first");
    CustomNotes empty(state, 3, 4);
    // The notes are null just as for a pair without a row, so only the id shows that a row exists.
    EXPECT_GT(empty.noteid, 0);
    EXPECT_TRUE(empty.notes.isNull());
}

}  // namespace
