// The local copies of synchronised flights that an activation removes.
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "core/localtwins.h"

using namespace jl;

namespace {

// One flight: its row, tracking id and trip-sync service id (empty: never sent).
struct Flight {
    qint64 row;
    const char* tracking;
    const char* serviceId;
};
using Trip = std::vector<Flight>;

// Only the row, the tracking id and the service id are set, so no other field can decide a result.
// The lists keep the order of the case, and that order fixes the order of the expected rows.
QList<std::shared_ptr<TripObject>> listOf(const std::vector<Trip>& trips) {
    QList<std::shared_ptr<TripObject>> list;
    for (const Trip& t : trips) {
        auto trip = std::make_shared<TripObject>();
        for (const Flight& f : t) {
            auto flight = std::make_shared<TripFlight>();
            flight->rowId = f.row;
            flight->trackingId = QString::fromLatin1(f.tracking);
            flight->flightPlenkoid = QString::fromLatin1(f.serviceId);
            trip->tripFlights << flight;
        }
        list << trip;
    }
    return list;
}

// The rule compared pair by pair: each local flight against every flight of its
// own trip.
QList<qint64> twinsPairByPair(const QList<std::shared_ptr<TripObject>>& trips) {
    QList<qint64> copies;
    for (const auto& trip : trips)
        for (const auto& local : trip->tripFlights) {
            // A flight with a service id is the synchronised one and never a copy; only unsent
            // flights go on to the inner search.
            if (!local->flightPlenkoid.isEmpty()) continue;
            // Empty tracking ids are left to hasSameTrackingId: the case with no id on either side
            // expects no copy, so two empty ids must not count as the same.
            for (const auto& other : trip->tripFlights)
                if (!other->flightPlenkoid.isEmpty() &&
                    local->hasSameTrackingId(other->trackingId)) {
                    copies << local->rowId;
                    // One match is enough: without the break, a local flight beside two
                    // synchronised flights of its id would be listed twice.
                    break;
                }
        }
    return copies;
}

TEST(LocalTwins, OnlyACopyInTheTripOfItsSynchronisedFlightIsOne) {
    struct Case {
        const char* name;
        std::vector<Trip> trips;
        QList<qint64> copies;
    } cases[] = {
        {"a local copy beside its synchronised flight", {{{1, "X", ""}, {2, "X", "p-2"}}}, {1}},
        {"the synchronised flight listed first", {{{2, "X", "p-2"}, {1, "X", ""}}}, {1}},
        {"the same flight synchronised in two other trips",
         {{{1, "X", ""}, {4, "Y", ""}}, {{2, "X", "p-2"}}, {{3, "X", "p-3"}}},
         {}},
        {"two local flights and no synchronised one", {{{1, "Y", ""}, {2, "Y", ""}}}, {}},
        {"another flight synchronised in the trip", {{{1, "X", ""}, {2, "Z", "p-2"}}}, {}},
        {"no tracking id on either side", {{{1, "", ""}, {2, "", "p-2"}}}, {}},
        {"two copies in one trip, one in another beside its own",
         {{{1, "X", ""}, {2, "X", "p-2"}, {3, "X", ""}}, {{5, "X", ""}, {4, "X", "p-4"}}},
         {1, 3, 5}},
        {"copies in two trips, a third trip without the synchronised flight",
         {{{1, "X", ""}, {2, "X", "p-2"}}, {{3, "X", ""}}, {{4, "W", "p-4"}, {6, "W", ""}}},
         {1, 6}},
        {"no trips", {}, {}},
    };
    // Both ways of finding copies must give the expected rows in trip order, then flight order:
    // rows 1 and 3 of the first trip come before row 5 of the second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto list = listOf(c.trips);
        EXPECT_EQ(localTwinsOfSynchronisedFlights(list), c.copies);
        EXPECT_EQ(twinsPairByPair(list), c.copies);
    }
}

// A larger list of trips, flights drawn from a few tracking ids: the same copies
// as the comparison pair by pair, in the same order.
TEST(LocalTwins, TheLookUpByKeyFindsWhatThePairsFind) {
    // A fixed seed draws the same trips on each run, so a failure can be repeated.
    QRandomGenerator random(1493);
    const char* ids[] = {"A", "B", "C", "D", ""};
    // Two of the three entries are empty, so about two flights in three are local.
    const char* serviceIds[] = {"", "", "p"};
    std::vector<Trip> trips(200);
    // Raised before each use, so rows start at 1 and none repeats; a returned row names exactly
    // one flight.
    qint64 row = 0;
    for (Trip& t : trips) {
        const int flights = random.bounded(6);
        for (int i = 0; i < flights; ++i)
            t.push_back({++row, ids[random.bounded(5)], serviceIds[random.bounded(3)]});
    }
    const auto list = listOf(trips);
    const QList<qint64> copies = localTwinsOfSynchronisedFlights(list);
    // Two empty lists would also compare equal and prove nothing.
    EXPECT_FALSE(copies.isEmpty());
    EXPECT_EQ(copies, twinsPairByPair(list));
}

}  // namespace
