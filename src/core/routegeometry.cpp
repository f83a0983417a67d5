/*
 * Computes the curved flight lines of the map views and the region and line sizes that go with
 * them. makeCurve is the main path: it shifts the end points for a date-line half, measures the
 * chord, picks a bend from the variant and distance, places one control point and samples the
 * resulting quadratic curve. The sample times are built once and shared, and their two-decimal
 * texts let splitPointsFor turn a flight's progress into sample indexes. The size functions at the
 * end are threshold tables read from the top, where the first matching row wins.
 */
#include "routegeometry.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace jl::routes {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct VariantInfo {
    Variant v;
    const char* name;
    Family family;
    bool shadow;
};
constexpr VariantInfo kVariants[] = {
    {Variant::FMapRouteAirport, "FMapRoute-airport", Family::RouteView, false},
    {Variant::FMapRouteFlight, "FMapRoute-flight", Family::RouteView, true},
    {Variant::ByFlightMapRoute, "ByFlightMapRoute", Family::RouteView, true},
    {Variant::FlightMapRoute, "FlightMapRoute", Family::RouteView, true},
    {Variant::TripsMapRoute, "TripsMapRoute", Family::RouteView, true},
    {Variant::ByAirportMapOverlay, "ByAirportMapOverlay", Family::Overlay, false},
    {Variant::ByRouteMapOverlay, "ByRouteMapOverlay", Family::Overlay, true},
    {Variant::ByTripsMapOverlay, "ByTripsMapOverlay", Family::Overlay, true},
};

const VariantInfo& info(Variant v) {
    for (const auto& i : kVariants)
        if (i.v == v) return i;
    // A variant missing from the table behaves like the first row, so a new one needs its own row
    // to get the right family and shadow.
    return kVariants[0];
}

// Distance rows (strictly greater than) and the divisors of the four columns.
struct BendRow {
    double km;
    float routePath, routeShadow, overlayPath, overlayShadow;
};
// Must stay sorted from far to near, because the search stops at the first row that the distance
// exceeds. The test is strict: exactly 10000 km uses the 9000 row.
constexpr BendRow kBendRows[] = {
    {10000, 2.5f, 2.7f, 2.3f, 2.6f}, {9000, 2.7f, 3.0f, 2.5f, 2.8f}, {8000, 3.5f, 4.0f, 3.3f, 3.6f},
    {7000, 4.5f, 5.0f, 4.3f, 4.6f},  {6000, 5.5f, 6.0f, 5.3f, 5.6f}, {5000, 6.5f, 7.0f, 6.3f, 6.6f},
    {3000, 7.5f, 8.0f, 7.3f, 7.6f},
};
// Serves every distance of 3000 km or less.
constexpr BendRow kBendLast = {0, 8.0f, 9.0f, 6.0f, 9.0f};

}  // namespace

Family familyOf(Variant v) { return info(v).family; }
bool hasShadow(Variant v) { return info(v).shadow; }
QString variantName(Variant v) { return QString::fromLatin1(info(v).name); }

std::optional<Variant> variantNamed(const QString& name) {
    for (const auto& i : kVariants)
        if (name == QLatin1String(i.name)) return i.v;
    return std::nullopt;
}

void shiftForDateLine(ScreenPoint& p0, ScreenPoint& p2, float worldWidth, Half half) {
    // Example with a world width of 1000, a start at x 900 and an end at x 100: the first half
    // draws from 900 to 1100, the second from -100 to 100. Both then span 200 instead of 800, each
    // leaving one end off its side of the map.
    const bool endLeft = p2.x < p0.x;
    if (half == Half::First)
        p2.x = endLeft ? p2.x + worldWidth : p2.x - worldWidth;
    else if (half == Half::Second)
        p0.x = endLeft ? p0.x - worldWidth : p0.x + worldWidth;
}

Chord chordOf(const ScreenPoint& p0, const ScreenPoint& p2) {
    Chord c;
    // Ordering the ends by x makes the curve bend to the same side whichever way the flight goes.
    // With equal x the start counts as left, so there the direction does matter.
    const bool startLeft = p0.x <= p2.x;
    c.left = startLeft ? p0 : p2;
    c.right = startLeft ? p2 : p0;
    const double dx = double(c.right.x) - double(c.left.x);
    const double dy = double(c.right.y) - double(c.left.y);
    c.w = float(std::sqrt(dx * dx + dy * dy));
    c.mid = {(c.left.x + c.right.x) / 2, (c.left.y + c.right.y) / 2};
    c.h = c.w / 2;
    return c;
}

float bendDivisor(double km, BendColumn column) {
    // Stays on the last row unless a longer band matches; 8500 km, for example, takes the 8000
    // row, whose RoutePath divisor is 3.5.
    const BendRow* row = &kBendLast;
    for (const auto& r : kBendRows)
        if (km > r.km) {
            row = &r;
            break;
        }
    switch (column) {
        case BendColumn::RoutePath:
            return row->routePath;
        case BendColumn::RouteShadow:
            return row->routeShadow;
        case BendColumn::OverlayPath:
            return row->overlayPath;
        case BendColumn::OverlayShadow:
            return row->overlayShadow;
    }
    return row->routePath;
}

float bendOf(Variant v, CurveKind kind, Half half, float w, double km) {
    const bool path = kind == CurveKind::Path;
    switch (familyOf(v)) {
        case Family::Overlay:
            // The overlay builders bend a half like a whole flight.
            if (v == Variant::ByAirportMapOverlay)
                return w / bendDivisor(km, BendColumn::RoutePath);
            return w / bendDivisor(km, path ? BendColumn::OverlayPath : BendColumn::OverlayShadow);
        case Family::RouteView:
            // Only a whole flight depends on distance: a chord of 350 at 8500 km bends by 350 /
            // 3.5 = 100. Halves use fixed fractions of their chord.
            if (half == Half::None)
                return w / bendDivisor(km, path ? BendColumn::RoutePath : BendColumn::RouteShadow);
            if (path) return w * 0.125f;
            // A half's shadow: chord / 11, or the straight chord.
            if (v == Variant::ByFlightMapRoute || v == Variant::TripsMapRoute) return 0.0f;
            return w / 11.0f;
    }
    return 0.0f;
}

ScreenPoint controlPoint(const Chord& c, float bend, Family family) {
    // Written as a negated >= so that a NaN width also ends here, before the divisions by c.h.
    if (!(c.w >= kMinChord)) return c.mid;
    ScreenPoint p;
    // Moves the midpoint at right angles to the chord. For a level chord from (0,0) to (100,0) and
    // a bend of 12.5, the control point is (50,-12.5).
    p.x = c.mid.x + (c.right.y - c.mid.y) * bend / c.h;
    // The overlay form reuses the p.x just computed, so x must be set first. For (0,0) to (60,80)
    // with bend 10, p.x is 38; y is then 34 in the route view and 35.6 in the overlay.
    if (family == Family::RouteView)
        p.y = c.mid.y + (c.mid.x - c.right.x) * bend / c.h;
    else
        p.y = c.mid.y + (p.x - c.right.x) * bend / c.h;
    return p;
}

const std::array<float, kSampleCount>& sampleTimes() {
    static const std::array<float, kSampleCount> times = [] {
        std::array<float, kSampleCount> t{};
        float v = 0;
        for (int i = 0; i < kSampleCount; ++i) {
            t[i] = v;
            // The times are accumulated and rounded to float at each step, so they can differ
            // slightly from i / 100. Compare them through sampleTexts, not by value.
            v = float(double(v) + 0.01);
        }
        return t;
    }();
    return times;
}

QByteArray twoDecimals(double v) {
    // The same text in every locale (printf would write "0,01" under a German one).
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    // A value too long for the buffer gives an empty text, which sampleIndexOf answers with -1.
    return r.ec == std::errc() ? QByteArray(buf, r.ptr - buf) : QByteArray();
}

const std::array<QByteArray, kSampleCount>& sampleTexts() {
    static const std::array<QByteArray, kSampleCount> texts = [] {
        std::array<QByteArray, kSampleCount> t;
        for (int i = 0; i < kSampleCount; ++i) t[i] = twoDecimals(double(sampleTimes()[i]));
        return t;
    }();
    return texts;
}

int sampleIndexOf(const QByteArray& text) {
    const auto& texts = sampleTexts();
    for (int i = 0; i < kSampleCount; ++i)
        if (texts[i] == text) return i;
    return -1;
}

SplitPoints splitPointsFor(float p) {
    SplitPoints s;
    // Matches by rounded text: 0.5 looks up "0.50" for the position and "0.49" for the aircraft,
    // one step behind. Either index is -1 when no sample has that text; a p of 0 gives "-0.01" for
    // the aircraft and so -1.
    s.position = sampleIndexOf(twoDecimals(double(p)));
    QByteArray q = twoDecimals(double(p) - 0.01);
    // A position just above 0 leaves a negative zero, which is the first sample.
    if (q == "-0.00") q = "0.00";
    s.aircraft = sampleIndexOf(q);
    return s;
}

ScreenPoint curvePoint(const ScreenPoint& p0, const ScreenPoint& c, const ScreenPoint& p2,
                       double t) {
    // The three weights add up to 1. At t = 0.5 they are 0.25, 0.5 and 0.25, so the curve's middle
    // lies half as far from the chord as the control point.
    const double a = (1 - t) * (1 - t), b = 2 * (1 - t) * t, d = t * t;
    return {float(a * p0.x + b * c.x + d * p2.x), float(a * p0.y + b * c.y + d * p2.y)};
}

void sampleCurve(const ScreenPoint& p0, const ScreenPoint& c, const ScreenPoint& p2, Samples& out) {
    const auto& t = sampleTimes();
    for (int i = 0; i < kSampleCount; ++i) out[i] = curvePoint(p0, c, p2, double(t[i]));
}

float headingDegrees(const ScreenPoint& p0, const ScreenPoint& p2) {
    const float dx = p2.x - p0.x, dy = p2.y - p0.y;
    if (dx != 0 && dy != 0) {
        // The views' own form; the same direction as atan2.
        float h = float(std::atan(double(dy / dx)) * 180.0 / kPi);
        // atan covers only the rightward half, so leftward chords are turned by 180. From (0,0) to
        // (-10,10) this gives -45 - 180 = -225, the same direction as 135; results can therefore
        // lie below -180.
        if (p0.x > p2.x) h -= 180.0f;
        return h;
    }
    // Level or vertical chords (and a point): the true direction.
    return float(std::atan2(double(dy), double(dx)) * 180.0 / kPi);
}

Curve makeCurve(Variant v, CurveKind kind, ScreenPoint p0, ScreenPoint p2, double km, Half half,
                float worldWidth) {
    Curve c;
    // Has to come before the chord is measured, or the bend would be scaled to the long way round
    // the map. The points are copies, so the caller's stay as they were.
    if (half != Half::None) shiftForDateLine(p0, p2, worldWidth, half);
    c.p0 = p0;
    c.p2 = p2;
    c.chord = chordOf(p0, p2);
    c.degenerate = !(c.chord.w >= kMinChord);
    c.bend = c.degenerate ? 0.0f : bendOf(v, kind, half, c.chord.w, km);
    c.control = controlPoint(c.chord, c.bend, familyOf(v));
    // Sampled from p0 to p2, not from the chord's left to right, so that sample order follows the
    // flight.
    sampleCurve(p0, c.control, p2, c.samples);
    return c;
}

bool crossesDateLine(int dep, int arr) {
    // Two values of the same sign never cross; a zero passes on to the distance test. 9 and -8
    // give 17 and cross, while 0 and 14 give exactly 14 and do not.
    if ((dep < 0 && arr < 0) || (dep > 0 && arr > 0)) return false;
    return std::abs(dep) + std::abs(arr) > 14;
}

namespace {

struct Bounds {
    // The starting values lie outside the valid ranges, so the first coordinate replaces all four.
    double maxLat = -91, minLat = 91, maxLon = -181, minLon = 181;
};

Bounds boundsOf(const QList<map::Coordinate>& coordinates) {
    Bounds b;
    for (const auto& c : coordinates) {
        b.maxLat = std::max(b.maxLat, c.latitude);
        b.minLat = std::min(b.minLat, c.latitude);
        b.maxLon = std::max(b.maxLon, c.longitude);
        b.minLon = std::min(b.minLon, c.longitude);
    }
    return b;
}

}  // namespace

map::CoordinateRegion fitRegion(const QList<map::Coordinate>& coordinates) {
    const auto [maxLat, minLat, maxLon, minLon] = boundsOf(coordinates);
    map::CoordinateRegion r;
    // The 91 against 90 adds one degree to the latitude span: latitudes 10 to 20 give a span of 11
    // and a centre of 15.5. Longitude gets no such margin, so a single coordinate has a longitude
    // span of 0. The list must not be empty, or both spans come out negative.
    r.span.latitudeDelta = (maxLat + 91) - (minLat + 90);
    r.span.longitudeDelta = (maxLon + 180) - (minLon + 180);
    r.center = {minLat + r.span.latitudeDelta / 2, minLon + r.span.longitudeDelta / 2};
    return r;
}

map::CoordinateRegion fitRegionAcrossDateLine(const QList<map::Coordinate>& coordinates,
                                              bool sourceSide) {
    map::CoordinateRegion r = fitRegion(coordinates);
    const auto [maxLat, minLat, maxLon, minLon] = boundsOf(coordinates);
    // Keeps the fitted span but centres on a corner of the bounds: the lowest latitude and
    // longitude for the source side, the highest for the other.
    r.center = sourceSide ? map::Coordinate{minLat, minLon} : map::Coordinate{maxLat, maxLon};
    return r;
}

LineSizes lineSizes(float lat, float lon) {
    struct Band {
        float t;
        LineSizes s;
    };
    static constexpr Band kBands[] = {
        {100, {1.0f, 3.0f, 15}}, {80, {1.2f, 3.2f, 17}}, {60, {1.4f, 3.4f, 20}},
        {40, {1.6f, 3.6f, 22}},  {20, {1.8f, 3.8f, 24}}, {0, {2.0f, 3.9f, 26}},
    };
    for (const auto& b : kBands)
        if (double(lat) >= double(b.t) && double(lon) >= double(b.t)) return b.s;
    return kBands[5].s;
}

std::optional<DotSizes> dotSizes(float lat, float lon) {
    struct Band {
        double la, lo;
        float large, small;
    };
    static constexpr Band kBands[] = {
        {165, 200, 1.5f, 0.5f},
        {160, 180, 3, 1},
        {140, 150, 4, 2},
        {120, 124, 5, 3},
        {100, 104, 6, 4},
        {80, 84, 7, 5},
        {60, 64, 8, 6},
        {40, 44, 9, 7},
        {22, 24, 10, 8},
        {20, 22, 10.5f, 8.5f},
        {18, 20, 11, 9},
        {15, 17, 11.5f, 9.5f},
        {11, 12, 12, 10},
        {8, 10, 12.5f, 10.5f},
        {5, 6, 13, 11},
        {2, 4, 14, 12},
        {2, 3, 14.5f, 12.5f},
        {0, 1, 14.6f, 12.6f},
        {0.9, 0.9, 14.7f, 12.7f},
        {0.09, 0.09, 14.8f, 12.8f},
        {0.009, 0.009, 14.9f, 12.9f},
        {0.00009, 0.00009, 15, 13},
    };
    // Row order matters where rows overlap: 2 by 3.5 misses {2, 4} and takes {2, 3}. The
    // comparison is in double, so a float 0.9, which is slightly below 0.9, drops to the 0.09 row.
    // Spans under the last row give no size, which the caller has to handle.
    for (const auto& b : kBands)
        if (double(lat) >= b.la && double(lon) >= b.lo) return DotSizes{b.large, b.small};
    return std::nullopt;
}

std::optional<float> circleSize(float lat, float lon) {
    struct Band {
        double la, lo;
        float size;
    };
    static constexpr Band kBands[] = {
        {165, 200, 2},       {160, 180, 2.6f},   {140, 150, 4},
        {100, 104, 6},       {80, 84, 6},        {60, 64, 8},
        {40, 44, 8},         {22, 24, 10},       {20, 22, 10.4f},
        {18, 20, 10.4f},     {15, 17, 10.6f},    {11, 12, 12},
        {8, 10, 12.6f},      {5, 6, 12},         {2, 4, 14},
        {2, 3, 14.4f},       {0, 1, 14.6f},      {0.9, 0.9, 14.6f},
        {0.09, 0.09, 14.8f}, {0.009, 0.009, 14}, {0.00009, 0.00009, 16},
    };
    // Searched like dotSizes, but with its own rows: there is none for 120 by 124, so that span
    // takes the 100 by 104 size of 6.
    for (const auto& b : kBands)
        if (double(lat) >= b.la && double(lon) >= b.lo) return b.size;
    return std::nullopt;
}

}  // namespace jl::routes
