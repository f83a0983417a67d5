/*
 * Exercises the recent airports, recent airlines and favourites that RecentLists keeps in a
 * LocalStore. Saves and deletions go to database tables, while the loads fill lists in memory, so
 * the tests count rows directly and compare them with what the lists show. The order of the
 * recents is newest first, and tests that depend on it freeze the clock and advance it by hand.
 * Writers take turns through the store's busy flag, which two tests with a second thread put to
 * work.
 */
#include <atomic>
#include <thread>

#include "core/recents.h"
#include "core/storefixture.h"
#include "platform/foundation/clock.h"
#include "support/testsupport.h"

namespace {

using jl::RecentAirports;
using jl::RecentLists;

class RecentsTest : public StoreTest {
protected:
    // The base fixture is set up before the store is started, and a store without a database ends
    // the test here instead of failing later in each query.
    void SetUp() override {
        StoreTest::SetUp();
        start(store);
        ASSERT_NE(store.database(), nullptr);
    }
    // A fixed moment, 13 March 2011 07:06:40 UTC, from which the tests advance the clock.
    QDateTime t0 = QDateTime::fromSecsSinceEpoch(1300000000, QTimeZone::utc());
    jl::LocalStore store;
};

QStringList codesOf(const QList<RecentAirports>& list) {
    QStringList out;
    for (const auto& r : list) out << r.AirportCode;
    return out;
}

// JFK is saved at 0 and 20 seconds and LHR at 10, so the second save must renew the time of the
// JFK row for it to lead the list. The new name is not stored.
TEST_F(RecentsTest, SameAirportTwiceKeepsOneRowMovedToTheTop) {
    jltest::ScopedNow now(t0);
    RecentLists lists(store);
    lists.saveRecentAirport("Kennedy (typed)", "JFK", "NYC", "USA");
    jl::Clock::advance(10);
    lists.saveRecentAirport("Heathrow", "LHR", "London", "UK");
    jl::Clock::advance(10);
    lists.saveRecentAirport("Other name", "JFK", "Other city", "Other");

    EXPECT_EQ(countRows(store.database(), "select count(*) from recentairports"), 2);
    EXPECT_EQ(countRows(store.database(),
                        "select count(*) from recentairports where airportname='Kennedy (typed)'"),
              1)
        << "the stored texts of an existing airport stay";
    lists.loadRecentAirports();
    EXPECT_EQ(codesOf(lists.recentAirports()), (QStringList{"JFK", "LHR"}));
    // Name from the table, city and country from the reference table.
    EXPECT_EQ(lists.recentAirports().first().AirportName, "Kennedy (typed)");
    EXPECT_EQ(lists.recentAirports().first().City, "New York");
    EXPECT_EQ(lists.recentAirports().first().Country, "United States");
    // The flag must be free once the calls return, or the next user of the store would wait.
    EXPECT_FALSE(store.isDBinuse());
}

TEST_F(RecentsTest, UnknownAirportIsListedWithoutAnotherAirportsCityAndCountry) {
    jltest::ScopedNow now(t0);
    RecentLists lists(store);
    // The unknown code sits between two known ones, so values carried over from a neighbouring row
    // would show up in it.
    for (const char* code : {"LHR", "QQQ", "JFK"}) {
        lists.saveRecentAirport(QStringLiteral("Name of %1").arg(code), code, "City", "Country");
        jl::Clock::advance(1);
    }
    lists.loadRecentAirports();
    ASSERT_EQ(codesOf(lists.recentAirports()), (QStringList{"JFK", "QQQ", "LHR"}));
    const RecentAirports& unknown = lists.recentAirports().at(1);
    EXPECT_EQ(unknown.AirportName, "Name of QQQ");
    // Null, not the "City" given to the save: the listed city comes from the reference table
    // alone.
    EXPECT_TRUE(unknown.City.isNull());
    EXPECT_TRUE(unknown.Country.isNull());
    EXPECT_EQ(lists.recentAirports().at(2).City, "London");
}

TEST_F(RecentsTest, ThirtyOneAirlinesListThirtyNewest) {
    jltest::ScopedNow now(t0);
    RecentLists lists(store);
    // Codes run from A0 to A30, one second apart. The thirty newest are A30 down to A1, so A0 is
    // the one left out.
    for (int i = 0; i < 31; ++i) {
        lists.saveRecentAirline(QStringLiteral("Airline %1").arg(i), QStringLiteral("A%1").arg(i));
        jl::Clock::advance(1);
    }
    lists.loadRecentAirlines();
    ASSERT_EQ(lists.recentAirlines().size(), 30);
    EXPECT_EQ(lists.recentAirlines().first().AirlineCode, "A30");
    EXPECT_EQ(lists.recentAirlines().first().AirlineName, "Airline 30");
    EXPECT_EQ(lists.recentAirlines().last().AirlineCode, "A1");
    EXPECT_EQ(countRows(store.database(), "select count(*) from recentairlines"), 31)
        << "the table is not trimmed";

    // Saving a listed airline again moves it to the top.
    lists.saveRecentAirline("Airline 5", "A5");
    lists.loadRecentAirlines();
    EXPECT_EQ(lists.recentAirlines().first().AirlineCode, "A5");
    EXPECT_EQ(lists.recentAirlines().size(), 30);
}

TEST_F(RecentsTest, ListsAreRebuiltOnlyAfterASave) {
    RecentLists lists(store);
    lists.saveRecentAirport("Heathrow", "LHR", nullptr, nullptr);
    lists.saveRecentAirline("Delta", "DL");
    lists.loadRecentAirports();
    lists.loadRecentAirlines();
    EXPECT_FALSE(lists.modifiedRecentAirports());
    // Deletions touch neither the lists nor the changed flags, so the next load
    // reuses the lists as they are.
    lists.deleteRecentAirPort("LHR");
    lists.deleteRecentAirlines("DL");
    // The row is gone from the table, yet the loads below still leave one entry in each list.
    EXPECT_EQ(countRows(store.database(), "select count(*) from recentairports"), 0);
    lists.loadRecentAirports();
    lists.loadRecentAirlines();
    EXPECT_EQ(lists.recentAirports().size(), 1);
    EXPECT_EQ(lists.recentAirlines().size(), 1);
    // A save marks the list changed: the next load reads the table again.
    lists.saveRecentAirline("United", "UA");
    lists.loadRecentAirlines();
    // The rebuild also drops DL, whose row was deleted earlier, so UA stands alone.
    ASSERT_EQ(lists.recentAirlines().size(), 1);
    EXPECT_EQ(lists.recentAirlines().first().AirlineCode, "UA");
}

TEST_F(RecentsTest, FavouritesSaveCheckLoadAndDelete) {
    RecentLists lists(store);
    RecentAirports fav;
    fav.AirportCode = "SFO";
    fav.AirportName = "San Francisco International Airport";
    fav.City = "San Francisco";
    fav.Country = "US";
    fav.StateCode = "CA";  // the other fields stay null

    // The check does not answer from the loaded list: it finds SFO before any load, and after the
    // deletion it says no while the list still holds two.
    EXPECT_FALSE(lists.checkFavsAirport("SFO"));
    lists.saveFavesAirport(fav, 1);
    EXPECT_TRUE(lists.checkFavsAirport("SFO"));
    EXPECT_FALSE(lists.checkFavsAirport("LAX"));

    RecentAirports second = fav;
    second.AirportCode = "OAK";
    lists.saveFavesAirport(second, 2);
    // A row that does not unarchive is skipped.
    ASSERT_TRUE(jl::sql::execScript(store.database(),
                                    "insert into favsairports values('BAD', x'00010203', 0)"));

    lists.loadFavsAirport();
    ASSERT_EQ(lists.favsAirports().size(), 2);
    // Compares the whole record, including the fields left null.
    EXPECT_EQ(lists.favsAirports().at(0), fav);
    EXPECT_TRUE(lists.favsAirports().at(0).latitude.isNull());
    EXPECT_EQ(lists.favsAirports().at(1).AirportCode, "OAK");

    lists.deleteFavsAirPort("SFO");
    EXPECT_FALSE(lists.checkFavsAirport("SFO"));
    EXPECT_TRUE(lists.checkFavsAirport("OAK"));
    EXPECT_EQ(lists.favsAirports().size(), 2) << "the list is built once at start";
}

TEST_F(RecentsTest, WriterOnAnotherThreadWaitsForTheBusyFlag) {
    RecentLists lists(store);
    // Declared outside the block so that it can be joined after the flag is released. Joining
    // while the guard is held would never end, as the writer waits for that same flag.
    std::thread writer;
    {
        jl::sql::BusyGuard held(store.busyFlag());
        writer = std::thread([&] { lists.saveRecentAirline("Delta", "DL"); });
        while (store.busyFlag().waiting() < 1) std::this_thread::yield();
        // The writer is known to be waiting by now, so its row must not be there yet. An EXPECT
        // lets the test go on to the join; leaving early would destroy a running thread and end
        // the process.
        EXPECT_EQ(countRows(store.database(), "select count(*) from recentairlines"), 0);
    }
    writer.join();
    EXPECT_EQ(countRows(store.database(), "select count(*) from recentairlines"), 1);
    EXPECT_FALSE(store.isDBinuse());
}

// Saves on one thread while another rebuilds the list: a save's mark is never
// lost to a rebuild that read the table before it (ThreadSanitizer watches the
// mark itself in the tsan build).
TEST_F(RecentsTest, SaveDuringARebuildMarksTheListAgain) {
    jltest::ScopedNow now(t0);
    RecentLists lists(store);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 300; ++i) {
            // Each save gets a later second, so A299 is the newest whatever the threads' timing.
            jl::Clock::advance(1);
            lists.saveRecentAirline(QStringLiteral("Airline %1").arg(i),
                                    QStringLiteral("A%1").arg(i, 3, 10, QChar('0')));
        }
        done = true;
    });
    while (!done) lists.loadRecentAirlines();
    writer.join();
    // The last save may have come while the loop's final rebuild was running. If that rebuild had
    // cleared its mark, this load would reuse a list without A299.
    lists.loadRecentAirlines();
    ASSERT_FALSE(lists.recentAirlines().isEmpty());
    EXPECT_EQ(lists.recentAirlines().first().AirlineCode, "A299");
}

TEST(RecentAirportsArchive, KeysAndNullFieldsSurviveARoundTrip) {
    RecentAirports r;
    r.AirportCode = "ORD";
    r.City = "Chicago";
    r.FAACode = "ORD";
    r.latitude = "41.9786";
    const QByteArray bytes = r.archived();
    // The header of a binary property list.
    ASSERT_TRUE(bytes.startsWith("bplist00"));
    QString error;
    auto back = RecentAirports::unarchived(bytes, &error);
    ASSERT_TRUE(back) << qPrintable(error);
    EXPECT_EQ(*back, r);
    // A field that was never set comes back null, not as an empty text.
    EXPECT_TRUE(back->AirportName.isNull());
    EXPECT_FALSE(RecentAirports::unarchived(QByteArray("not an archive")));
}

}  // namespace
