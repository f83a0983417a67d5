// The phone trips screen's Trips/Map control and the lookup a tapped bubble starts.
#include "platform/mapview/mapview.h"
#include "platform/ui/transitions.h"
#include "screenkit/markers.h"
#include "trips/tripscreenfixture.h"
#include "trips/tripsmapview.h"

using namespace jl;

namespace {

// Turns map animations off for each test and back on before the base teardown. The
// ScopedZeroDuration member is built before SetUp and lasts until after TearDown, so it covers the
// opening and closing of the screen too.
class TripsScreenMap : public TripScreenTest {
protected:
    void SetUp() override {
        TripScreenTest::SetUp();
        map::MapView::setAnimationsEnabled(false);
    }
    void TearDown() override {
        map::MapView::setAnimationsEnabled(true);
        TripScreenTest::TearDown();
    }
    // Sets the segment and calls the action directly, then waits until the map has no drawing left
    // in parts, so callers can read its annotations straight away. With no map yet the wait is
    // skipped.
    void flipTo(int segment) {
        trips->titleSegment()->setSelectedSegmentIndex(segment);
        trips->segmentAction();
        QCoreApplication::processEvents();
        // A map whose drawing took more than one part (a busy machine) ends it first.
        if (TripsMapView_4* view = trips->tripsMap() ? trips->tripsMap()->mapView_4() : nullptr)
            runMainLoopUntil([view] { return !view->isDrawingInParts(); }, 5);
    }
    ui::animations::ScopedZeroDuration instant;
};

TEST_F(TripsScreenMap, ABubbleTappedOnTheMapLooksItsFlightUpWithItsOwnTrip) {
    storeTrip("Summer", {tripFlight("10", "2011-06-16 08:00:00", "2011-06-16 11:00:00")});
    openTrips();
    // The TripIt trip joins the list as a TripIt sync leaves it.
    auto tripitFlight =
        tripFlight("20", "2011-06-17 08:00:00", "2011-06-17 11:00:00", "ORD", "DEN");
    auto tripit = tripItTrip("Booked", {tripitFlight});
    trips->reloadTripsData();
    // A row of the local trip chose its trip earlier.
    appDelegate().selTrip = tripStore().tripList().first();
    flipTo(1);
    ASSERT_TRUE(trips->isShowingMap());
    ASSERT_NE(trips->tripsMap(), nullptr);
    TripsMapView_4* view = trips->tripsMap()->mapView_4();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 320, 372)) << "the toolbar stays below";
    map::MapView* map = view->TripsMap();
    std::shared_ptr<FlightAnotation> bubble;
    // Annotations of other kinds fail the cast and are skipped; the wanted bubble is recognised by
    // holding the same flight object, not an equal one.
    for (const auto& a : map->annotations())
        if (auto b = std::dynamic_pointer_cast<FlightAnotation>(a); b && b->tfObj == tripitFlight)
            bubble = b;
    ASSERT_NE(bubble, nullptr);
    map->selectAnnotation(bubble);
    EXPECT_TRUE(trips->isLookupRunning()) << "the lookup started";
    EXPECT_EQ(appDelegate().selectedTripFlight, tripitFlight);
    EXPECT_EQ(appDelegate().selTrip, tripit) << "the TripIt flight's own trip, not the local one";
    // The checks above need the lookup still running, so it is waited for only now, before the
    // fixture goes.
    waitForLookup();
}

TEST_F(TripsScreenMap, TheMapFollowsADeleteAndFlipsBackToTheTable) {
    storeTrip("Summer",
              {tripFlight("10", "2011-06-16 08:00:00", "2011-06-16 11:00:00"),
               tripFlight("11", "2011-06-17 08:00:00", "2011-06-17 11:00:00", "LAX", "SFO")});
    openTrips();
    flipTo(1);
    map::MapView* map = trips->tripsMap()->TripsMap_4();
    // Reads the annotations afresh on each call, so the same lambda serves before and after the
    // reload.
    auto bubbles = [&] {
        int n = 0;
        for (const auto& a : map->annotations())
            n += std::dynamic_pointer_cast<FlightAnotation>(a) != nullptr;
        return n;
    };
    ASSERT_EQ(bubbles(), 2);
    // The flight leaves the list in memory only, and no flip follows: the reload alone must take
    // the visible map from two bubbles to one.
    tripStore().tripList().first()->tripFlights.removeLast();
    trips->reloadTripsData();
    EXPECT_EQ(bubbles(), 1);
    flipTo(0);
    EXPECT_FALSE(trips->isShowingMap());
    EXPECT_TRUE(trips->toolbar()->isVisible());
}

}  // namespace
