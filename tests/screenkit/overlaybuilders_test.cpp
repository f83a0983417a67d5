/*
 * Runs the builders that turn flights into map overlays and checks what they leave on the map and
 * in EnrouteFlights. A test passes flights to draw, which prepares the builder and calls
 * drawPolyLines; describe then turns the map's lines into short codes, so stacking order and point
 * counts are compared in one list. The shared StatusQuery decides whether the route builder stops
 * after its first flight, so it has to be set before draw.
 */
#include "screenkit/overlaybuilders.h"

#include "support/mapsfixture.h"

using namespace mapstest;
using jl::CustomLineView;

namespace {

// "S" shadow / "P" path, "r" remaining (dashed) / "f" flown, with the point count.
QStringList describe(const jl::map::MapView& map) {
    QStringList out;
    for (const auto& o : map.overlays()) {
        // Overlays of other classes are passed over. The rest keep the map's order, so the list
        // also tells which line lies on top.
        auto l = std::dynamic_pointer_cast<CustomLineView>(o);
        if (!l) continue;
        out << QStringLiteral("%1%2%3")
                   .arg(l->isShadow ? "S" : "P", l->isDashPattern ? "r" : "f")
                   .arg(l->pointCount());
    }
    return out;
}

// Drops the point count, "Sr52" becoming "Sr", for tests where the order matters and the counts do
// not.
QStringList kinds(const QStringList& described) {
    QStringList k;
    for (const auto& d : described) k << d.left(2);
    return k;
}

class OverlayBuilderTest : public MapsTest {
protected:
    void SetUp() override {
        MapsTest::SetUp();
        map.setRegion({{30, -20}, {60, 120}});
    }
    template <typename B>
    void draw(B& b, QList<std::shared_ptr<jl::FlightPathObject>> flights) {
        // The map and the flights have to be in place before drawPolyLines, which takes no
        // arguments.
        b.set_map(&map);
        b.setView(&map);
        b._points = flights;
        b.drawPolyLines();
    }
};

}  // namespace

TEST_F(OverlayBuilderTest, PlainFlightAddsShadowAndPathInTheirOrder) {
    jl::ByRouteMapOverlay b;
    draw(b, {flight(kLHR, kJFK, 0.5)});
    // Both shadows come before both paths, so no shadow covers a path. At 0.5 the parts have 50
    // and 52 points, 102 together, one more than the 101 of a path that is not split.
    EXPECT_EQ(describe(map), (QStringList{"Sr52", "Pr52", "Sf50", "Pf50"}));
    ASSERT_EQ(b.EnrouteFlights.size(), 1);
    const auto& a = b.EnrouteFlights.first();
    EXPECT_EQ(a->airLineNmae, "Skyway 100");
    EXPECT_NE(a->flightObj, nullptr);
    // The aircraft sits on the last flown point of the path.
    auto flownPath = std::dynamic_pointer_cast<CustomLineView>(map.overlays().last());
    const jl::map::MapPoint last = flownPath->points().back();
    const jl::map::MapPoint at = jl::map::mapPointForCoordinate(a->coordinate());
    EXPECT_NEAR(at.x, last.x, 1e-3);
    EXPECT_NEAR(at.y, last.y, 1e-3);
    // London to New York runs right to left on the screen.
    EXPECT_LT(a->rotate, -90);
}

TEST_F(OverlayBuilderTest, AirportOverlaysHaveNoShadow) {
    jl::ByAirportMapOverlay b;
    draw(b, {flight(kCDG, kFCO, 1.0), flight(kLHR, kJFK, 0.0)});
    // An arrived flight keeps a remaining part of two points after 100 flown ones, and still has
    // its aircraft. The flight at 0.0 is one dashed path of 101 points.
    EXPECT_EQ(describe(map), (QStringList{"Pr2", "Pf100", "Pr101"}));
    EXPECT_EQ(b.EnrouteFlights.size(), 1);  // none for the flight on the ground
    EXPECT_EQ(b.EnrouteFlights.first()->tfObj, nullptr);
}

TEST_F(OverlayBuilderTest, DateLineFlightIsDrawnAsTwoHalvesInsideTheWorld) {
    map.setRegion({{36, 180}, {40, 120}});
    jl::ByRouteMapOverlay b;
    draw(b, {flight(kNRT, kSFO, 0.3, true)});
    const QStringList d = describe(map);
    // Per half: remaining shadow, flown shadow, remaining path, flown path (empty lists left out).
    EXPECT_EQ(kinds(d), (QStringList{"Sr", "Sf", "Pr", "Pf", "Sr", "Pr"}));
    for (const auto& o : map.overlays())
        for (const auto& p : std::static_pointer_cast<CustomLineView>(o)->points()) {
            EXPECT_GT(p.x, 0);
            EXPECT_LT(p.x, jl::map::kWorldSize);
        }
    // Two halves on the map still make one aircraft.
    EXPECT_EQ(b.EnrouteFlights.size(), 1);
}

TEST_F(OverlayBuilderTest, ByRouteGateKeepsBothHalvesOfTheFirstFlightAndDropsTheRest) {
    // With StatusQuery 1 the first flight closes the gate, isDrawn, for the lines of later ones.
    // Closing it after the first half would lose the other side of the date line.
    state.StatusQuery = 1;
    map.setRegion({{36, 180}, {40, 120}});
    jl::ByRouteMapOverlay b;
    draw(b, {flight(kNRT, kSFO, 0.0, true), flight(kNRT, kSFO, 0.5, true)});
    // The not-departed first flight: both halves, shadow and path, all dashed.
    EXPECT_EQ(kinds(describe(map)), (QStringList{"Sr", "Pr", "Sr", "Pr"}));
    EXPECT_TRUE(b.isDrawn);
    // The second flight adds nothing but still has its aircraft.
    EXPECT_EQ(b.EnrouteFlights.size(), 1);
}

TEST_F(OverlayBuilderTest, ByRouteGateWithAPlainFlightOnTheGround) {
    state.StatusQuery = 1;
    jl::ByRouteMapOverlay b;
    draw(b, {flight(kLHR, kJFK, 0.0), flight(kLHR, kJFK, 0.5)});
    EXPECT_EQ(describe(map), (QStringList{"Sr101", "Pr101"}));
    EXPECT_EQ(b.EnrouteFlights.size(), 1);

    // Other query kinds draw every flight and leave the gate alone.
    map.removeOverlays(map.overlays());
    state.StatusQuery = 0;
    // A new builder is needed here, since isDrawn stays true in the one above.
    jl::ByRouteMapOverlay other;
    draw(other, {flight(kLHR, kJFK, 0.0), flight(kLHR, kJFK, 0.5)});
    // Two lines for the flight on the ground and four for the one split at 0.5.
    EXPECT_EQ(map.overlays().size(), 6);
    EXPECT_FALSE(other.isDrawn);
}

TEST_F(OverlayBuilderTest, TripsBuilderHasNoGateAndFitsWithoutAnimation) {
    state.StatusQuery = 1;
    struct Spy : jl::map::MapViewDelegate {
        QList<bool> animated;
        void regionDidChange(jl::map::MapView&, bool a) override { animated << a; }
    } spy;
    map.setDelegate(&spy);
    jl::ByTripsMapOverlay b;
    auto first = flight(kLHR, kJFK, 0.0);
    first->tfObj = std::make_shared<jl::TripFlight>();
    draw(b, {first, flight(kCDG, kFCO, 0.5)});
    EXPECT_EQ(map.overlays().size(), 6);
    // One region change for both flights, not animated. The route builder below adds an animated
    // one.
    EXPECT_EQ(spy.animated, QList<bool>{false});

    jl::ByRouteMapOverlay r;
    draw(r, {flight(kCDG, kFCO, 0.5)});
    EXPECT_EQ(spy.animated, (QList<bool>{false, true}));
    // The spy is a local and dies before the map, which must not keep a pointer to it.
    map.setDelegate(nullptr);
}

TEST_F(OverlayBuilderTest, FlightWithAnUnknownAirportStaysOffTheMap) {
    const jl::map::CoordinateRegion before = map.region();
    auto f = flight(kLHR, kJFK, 0.5);
    // Without an arrival place there is nothing to draw or fit, so the region has to stay as it
    // was.
    f->eLocation.reset();
    jl::ByRouteMapOverlay b;
    draw(b, {f});
    EXPECT_TRUE(map.overlays().isEmpty());
    EXPECT_TRUE(b.EnrouteFlights.isEmpty());
    EXPECT_EQ(map.region(), before);
}

TEST_F(OverlayBuilderTest, SameAirportTwiceGivesMarkersWithoutAnAircraft) {
    jl::ByRouteMapOverlay b;
    draw(b, {flight(kLHR, kLHR, 0.5)});
    EXPECT_TRUE(b.EnrouteFlights.isEmpty());
    for (const auto& o : map.overlays())
        for (const auto& p : std::static_pointer_cast<CustomLineView>(o)->points()) {
            // A path of no length has no direction, and a division by that length would show up
            // here as a value that is not finite.
            EXPECT_TRUE(std::isfinite(p.x));
            EXPECT_TRUE(std::isfinite(p.y));
        }
}
