/*
 * Pins down the numbers behind drawing a flight route: sample positions, the split of a route at
 * the aircraft, curve bend and control point, date-line handling, heading, map region and
 * zoom-dependent sizes. Most tests walk a table of inputs and expected results, with rows placed
 * on or beside a boundary. The calls build on one another: a chord and a bend give a control
 * point, and makeCurve joins them into a sampled curve. The tests don't depend on each other's
 * order, but one switches the process-wide numeric locale and has to put it back.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <clocale>
#include <cmath>
#include <string>

#include "core/routegeometry.h"

using namespace jl::routes;

TEST(RouteGeometry, SampleTextsRunFromZeroToOneEachOnce) {
    const auto& texts = sampleTexts();
    QSet<QByteArray> seen;
    for (int i = 0; i < kSampleCount; ++i) {
        // Integer arithmetic builds the expected text, so no float rounding enters it: 7 gives
        // "0.07" and 100 gives "1.00".
        const QByteArray want =
            QByteArray::number(i / 100) + '.' + QByteArray::number(i % 100).rightJustified(2, '0');
        EXPECT_EQ(texts[i], want) << i;
        seen.insert(texts[i]);
    }
    // A set drops duplicates, so a full count means no two samples share a text.
    EXPECT_EQ(seen.size(), kSampleCount);
    EXPECT_LT(sampleTimes()[100], 1.0f);  // the last t stays just below 1
}

TEST(RouteGeometry, OverlaySplitAtThePosition) {
    struct Case {
        float p;
        int flown, remaining, aircraft, firstRemaining;
    };
    // The aircraft's sample belongs to both parts, so the dashed line joins the flown one without
    // a gap. At 0.50, flown is 0 to 49 and remaining is 49 to 100, which makes 50 + 52 = 102
    // entries for 101 samples.
    const Case cases[] = {
        {0.00f, 0, 101, -1, 0},   // not departed: all dashed, no aircraft
        {0.01f, 1, 101, 0, 0},    // p - 0.01 is a negative zero, read as the first sample
        {0.50f, 50, 52, 49, 49},  // flown ends, remaining begins at the aircraft
        {1.00f, 100, 2, 99, 99},
        {1.10f, 101, 0, -1, -1},  // no sample at the position: everything flown, no aircraft
        {-0.2f, 101, 0, -1, -1},
    };
    for (const auto& c : cases) {
        const OverlaySplit s = splitForOverlay(c.p, [](int) { return true; });
        EXPECT_EQ(int(s.flown.size()), c.flown) << c.p;
        EXPECT_EQ(int(s.remaining.size()), c.remaining) << c.p;
        EXPECT_EQ(s.aircraft, c.aircraft) << c.p;
        // A negative value marks rows whose remaining part is empty, where front() must not be
        // called.
        if (c.firstRemaining >= 0) {
            EXPECT_EQ(s.remaining.front(), c.firstRemaining) << c.p;
        }
        if (!s.flown.empty() && s.aircraft >= 0) {
            EXPECT_EQ(s.flown.back(), s.aircraft) << c.p;
        }
    }
}

// Under a comma-decimal locale the texts and the first sample's rule read the same.
TEST(RouteGeometry, TheTextsAreTheSameInACommaDecimalLocale) {
    // The string copies the name because a later setlocale call may overwrite the buffer behind
    // the returned pointer.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not generated here (scripts/setup makes it)";
    struct Case {
        float p;
        const char* text;
        int position, aircraft;
    } cases[] = {{0.01f, "0.01", 1, 0}, {0.5f, "0.50", 50, 49}, {1.0f, "1.00", 100, 99}};
    // The checks here are EXPECT, not ASSERT: a fatal failure would leave the function before the
    // locale is restored and affect later tests.
    for (const auto& c : cases) {
        EXPECT_EQ(twoDecimals(double(c.p)), QByteArray(c.text));
        const SplitPoints s = splitPointsFor(c.p);
        EXPECT_EQ(s.position, c.position) << c.text;
        EXPECT_EQ(s.aircraft, c.aircraft) << c.text;
    }
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(RouteGeometry, OverlaySplitOfAHalfSkipsSamplesOutsideTheWorldButStillPassesThePosition) {
    // The aircraft (0.30) lies in the part that is not stored: everything stored
    // after it is remaining and the half carries no aircraft.
    const OverlaySplit s = splitForOverlay(0.3f, [](int i) { return i >= 60; });
    EXPECT_TRUE(s.flown.empty());
    EXPECT_EQ(s.remaining.size(), 41u);
    EXPECT_EQ(s.aircraft, -1);
}

TEST(RouteGeometry, BendDivisorRowsAreStrict) {
    struct Case {
        double km;
        float path, shadow, overlayPath, overlayShadow;
    };
    // A row starts just above its limit: 3000.0 still gets the divisors of a zero distance, while
    // 3000.001 gets the next ones. A comparison that included the limit would fail the first and
    // fourth rows.
    const Case cases[] = {
        {3000.0, 8, 9, 6, 9},
        {3000.001, 7.5f, 8, 7.3f, 7.6f},
        {5000.5, 6.5f, 7, 6.3f, 6.6f},
        {9000.0, 3.5f, 4, 3.3f, 3.6f},
        {10000.01, 2.5f, 2.7f, 2.3f, 2.6f},
        {0, 8, 9, 6, 9},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(bendDivisor(c.km, BendColumn::RoutePath), c.path) << c.km;
        EXPECT_FLOAT_EQ(bendDivisor(c.km, BendColumn::RouteShadow), c.shadow) << c.km;
        EXPECT_FLOAT_EQ(bendDivisor(c.km, BendColumn::OverlayPath), c.overlayPath) << c.km;
        EXPECT_FLOAT_EQ(bendDivisor(c.km, BendColumn::OverlayShadow), c.overlayShadow) << c.km;
    }
}

TEST(RouteGeometry, BendOfADateLineHalfDependsOnTheVariant) {
    // With 88 the expected halves are whole numbers: 88 / 8 = 11 for the path and 88 / 11 = 8 for
    // the shadow. The 9000 km divisor of a whole route, 3.5, would give about 25.1, so these
    // halves don't follow the distance table. A bend of 0 leaves the shadow straight.
    const float w = 88;
    EXPECT_FLOAT_EQ(bendOf(Variant::FMapRouteFlight, CurveKind::Path, Half::First, w, 9000), 11);
    EXPECT_FLOAT_EQ(bendOf(Variant::FMapRouteFlight, CurveKind::Shadow, Half::First, w, 9000), 8);
    EXPECT_FLOAT_EQ(bendOf(Variant::FlightMapRoute, CurveKind::Shadow, Half::Second, w, 9000), 8);
    EXPECT_FLOAT_EQ(bendOf(Variant::ByFlightMapRoute, CurveKind::Shadow, Half::First, w, 9000), 0);
    EXPECT_FLOAT_EQ(bendOf(Variant::TripsMapRoute, CurveKind::Shadow, Half::Second, w, 9000), 0);
    // The overlay builders bend a half like a whole flight.
    EXPECT_FLOAT_EQ(bendOf(Variant::ByRouteMapOverlay, CurveKind::Path, Half::First, w, 9000),
                    w / 3.3f);
    // This overlay variant takes 3.5, the RoutePath divisor at 9000 km, and not the 3.3 of
    // OverlayPath.
    EXPECT_FLOAT_EQ(bendOf(Variant::ByAirportMapOverlay, CurveKind::Path, Half::First, w, 9000),
                    w / 3.5f);
}

TEST(RouteGeometry, ControlPointBulgesUpForAWestToEastChordAndFamiliesDifferOnSteepChords) {
    // Screen y grows downwards, so bulging up means a smaller y: the middle (100, 100) with a bend
    // of 25 gives (100, 75).
    const Chord level = chordOf({0, 100}, {200, 100});
    EXPECT_EQ(controlPoint(level, 25, Family::RouteView), (ScreenPoint{100, 75}));
    EXPECT_EQ(controlPoint(level, 25, Family::Overlay), (ScreenPoint{100, 75}));

    const Chord steep = chordOf({0, 0}, {100, 100});
    const ScreenPoint a = controlPoint(steep, 10, Family::RouteView);
    const ScreenPoint b = controlPoint(steep, 10, Family::Overlay);
    EXPECT_NEAR(std::hypot(a.x - steep.mid.x, a.y - steep.mid.y), 10,
                1e-4);  // at distance W, square to the chord
    // On a sloping chord the two families agree in x and part only in y, so swapping them would
    // visibly alter the curve.
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_NE(a.y, b.y);
}

TEST(RouteGeometry, ZeroLengthChordCollapsesToThePointWithoutNaN) {
    for (Variant v : {Variant::FMapRouteFlight, Variant::ByRouteMapOverlay}) {
        const Curve c = makeCurve(v, CurveKind::Path, {50, 60}, {50, 60}, 0);
        EXPECT_TRUE(c.degenerate);
        EXPECT_EQ(c.control, (ScreenPoint{50, 60}));
        // NaN equals nothing, itself included, so this equality also proves that no sample is NaN.
        for (const auto& s : c.samples) EXPECT_EQ(s, (ScreenPoint{50, 60}));
    }
    // A hundredth of a unit is already a real chord; only closer points may count as degenerate.
    EXPECT_FALSE(
        makeCurve(Variant::FMapRouteFlight, CurveKind::Path, {50, 60}, {50.01f, 60}, 0).degenerate);
}

TEST(RouteGeometry, CurveRunsFromStartToEndWhateverTheChordsDirection) {
    // The start lies to the right of the end, so chord.left is the end point while the samples
    // still run from the start.
    const Curve c = makeCurve(Variant::FMapRouteFlight, CurveKind::Path, {300, 50}, {10, 80}, 4000);
    EXPECT_EQ(c.samples.front(), (ScreenPoint{300, 50}));
    // The last t is just below 1, so the curve stops a hair short of the end and needs a
    // tolerance, unlike the exact first sample.
    EXPECT_NEAR(c.samples.back().x, 10, 1e-3);
    EXPECT_NEAR(c.samples.back().y, 80, 1e-3);
    EXPECT_EQ(c.chord.left, (ScreenPoint{10, 80}));
    EXPECT_FLOAT_EQ(c.bend, c.chord.w / 7.5f);
}

TEST(RouteGeometry, DateLineShiftMovesOneEndByTheWorldWidth) {
    struct Case {
        ScreenPoint p0, p2;
        Half half;
        float x0, x2;
    };
    // The world is 1000 wide here. For 900 to 100, the first half moves the end to 100 + 1000 =
    // 1100 and the second moves the start to 900 - 1000 = -100. Each half keeps one end in place.
    const Case cases[] = {
        {{900, 0}, {100, 0}, Half::First, 900, 1100},   // end left of start: the end moves right
        {{900, 0}, {100, 0}, Half::Second, -100, 100},  // ... or the start moves left
        {{100, 0}, {900, 0}, Half::First, 100, -100},
        {{100, 0}, {900, 0}, Half::Second, 1100, 900},
        {{100, 0}, {100, 0}, Half::First, 100, -900},  // equal x is not "left"
    };
    for (const auto& c : cases) {
        // The shift changes its arguments in place, so it works on copies of the table's points.
        ScreenPoint a = c.p0, b = c.p2;
        shiftForDateLine(a, b, 1000, c.half);
        EXPECT_FLOAT_EQ(a.x, c.x0);
        EXPECT_FLOAT_EQ(b.x, c.x2);
    }
}

TEST(RouteGeometry, HeadingFollowsTheChordIncludingLevelAndVerticalOnes) {
    struct Case {
        ScreenPoint p0, p2;
        float degrees;
    };
    // Angles are in screen terms, with y downwards: 90 points down and -90 up. The last check adds
    // 360 before fmod because the result may be negative: -225 + 360 = 135.
    const Case cases[] = {
        {{0, 0}, {10, 10}, 45}, {{0, 0}, {10, -10}, -45}, {{10, 10}, {0, 0}, -135},
        {{0, 0}, {10, 0}, 0},   {{10, 0}, {0, 0}, 180},   {{0, 0}, {0, 10}, 90},
        {{0, 10}, {0, 0}, -90},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(headingDegrees(c.p0, c.p2), c.degrees, 1e-4) << c.p2.x << "," << c.p2.y;
    // Down-left: the views' form answers -225, the same direction as 135.
    EXPECT_NEAR(std::fmod(headingDegrees({10, 0}, {0, 10}) + 360.0f, 360.0f), 135, 1e-4);
}

TEST(RouteGeometry, DateLineTest) {
    struct Case {
        int dep, arr;
        bool crosses;
    };
    // The gap between the two numbers decides, not their signs: 0 and 15 cross, while 5 and -9, 14
    // apart, do not.
    const Case cases[] = {{9, -8, true}, {-8, 9, true},     {5, -9, false},  {0, -10, false},
                          {0, 15, true}, {-10, -11, false}, {12, 12, false}, {10, -10, true}};
    for (const auto& c : cases)
        EXPECT_EQ(crossesDateLine(c.dep, c.arr), c.crosses) << c.dep << " " << c.arr;
}

TEST(RouteGeometry, FittedRegions) {
    using jl::map::Coordinate;
    // Only latitude gets a margin of one degree: 10.83 becomes 11.83, while longitude stays at
    // 73.33.
    const auto r = fitRegion({{51.47, -0.45}, {40.64, -73.78}});
    EXPECT_NEAR(r.span.latitudeDelta, 51.47 - 40.64 + 1, 1e-9);
    EXPECT_NEAR(r.span.longitudeDelta, 73.33, 1e-9);
    // Half a degree north of the middle.
    EXPECT_NEAR(r.center.latitude, (51.47 + 40.64) / 2 + 0.5, 1e-9);
    EXPECT_NEAR(r.center.longitude, (-0.45 - 73.78) / 2, 1e-9);

    // The centre is a mix of the two points, not their midpoint. True takes the first latitude
    // with the second longitude, false the reverse.
    const auto corner = fitRegionAcrossDateLine({{35.55, 139.78}, {37.62, -122.38}}, true);
    EXPECT_EQ(corner.center, (Coordinate{35.55, -122.38}));
    EXPECT_EQ(fitRegionAcrossDateLine({{35.55, 139.78}, {37.62, -122.38}}, false).center,
              (Coordinate{37.62, 139.78}));
    EXPECT_EQ(corner.span, fitRegion({{35.55, 139.78}, {37.62, -122.38}}).span);
}

TEST(RouteGeometry, ZoomBands) {
    struct Case {
        float lat, lon;
        float width, byFlight, aircraft;
    };
    // Sizes grow as the span shrinks, and a wide longitude alone doesn't make lines thin: 10 by
    // 300 gets the same sizes as 5 by 5.
    const Case cases[] = {
        {100, 100, 1.0f, 3.0f, 15}, {150, 200, 1.0f, 3.0f, 15}, {90, 70, 1.4f, 3.4f, 20},
        {10, 300, 2.0f, 3.9f, 26},  {30, 25, 1.8f, 3.8f, 24},   {5, 5, 2.0f, 3.9f, 26},
    };
    for (const auto& c : cases) {
        const LineSizes s = lineSizes(c.lat, c.lon);
        EXPECT_FLOAT_EQ(s.lineWidth, c.width) << c.lat << " " << c.lon;
        EXPECT_FLOAT_EQ(s.byFlightLineWidth, c.byFlight);
        EXPECT_FLOAT_EQ(s.aircraft, c.aircraft);
    }

    struct DotCase {
        float lat, lon;
        std::optional<float> large, small, circle;
    };
    const DotCase dots[] = {
        {170, 210, 1.5f, 0.5f, 2},
        {130, 130, 5, 3, 6},  // no (120, 124) circle band
        {5, 6, 13, 11, 12},
        {0.5f, 1, 14.6f, 12.6f, 14.6f},
        {0.9f, 0.95f, 14.8f, 12.8f, 14.8f},  // 0.9 as a float is below 0.9
        {0.01f, 0.01f, 14.9f, 12.9f, 14},
        {0.00001f, 0.5f, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& d : dots) {
        const auto ds = dotSizes(d.lat, d.lon);
        // This one is fatal because the lines below dereference both optionals.
        ASSERT_EQ(ds.has_value(), d.large.has_value()) << d.lat << " " << d.lon;
        if (ds) {
            EXPECT_FLOAT_EQ(ds->large, *d.large) << d.lat;
            EXPECT_FLOAT_EQ(ds->small, *d.small) << d.lat;
        }
        // Comparing whole optionals also covers the row with no sizes, where both sides must be
        // empty.
        EXPECT_EQ(circleSize(d.lat, d.lon), d.circle) << d.lat << " " << d.lon;
    }
}

TEST(RouteGeometry, VariantNamesRoundTrip) {
    // The list is written by hand, so a new variant is tested only once it is added here. Two
    // variants sharing a name would fail, as a name can lead back to just one.
    for (Variant v :
         {Variant::FMapRouteAirport, Variant::FMapRouteFlight, Variant::ByFlightMapRoute,
          Variant::FlightMapRoute, Variant::TripsMapRoute, Variant::ByAirportMapOverlay,
          Variant::ByRouteMapOverlay, Variant::ByTripsMapOverlay})
        EXPECT_EQ(variantNamed(variantName(v)), v);
    EXPECT_FALSE(variantNamed("FMapRoute").has_value());
}
