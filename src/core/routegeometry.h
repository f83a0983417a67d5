#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "platform/geo/geo.h"

// The geometry every flight map draws with: a quadratic curve in screen space
// from the departure airport to the arrival airport, bent sideways by an amount
// that depends on the great-circle distance, sampled at 101 points, split at the
// aircraft's position, drawn twice across the date line; the fitted region and
// the sizes that follow the zoom. Pure functions: the caller converts
// coordinates to screen points and measures the distance.
//
// Two drawing generations use it: the route views, which stroke the curves
// themselves (RouteView), and the overlay builders, which turn the samples into
// polyline overlays (Overlay). Screen points are single-precision as the
// drawing views hold them; the arithmetic follows the views' own precision
// (float sums, double curve weights) so that a sample falls on the same pixel.
namespace jl::routes {

struct ScreenPoint {
    float x = 0;
    float y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

enum class Family { RouteView, Overlay };
enum class CurveKind { Path, Shadow };
// Which copy of a date-line flight: None for a flight that does not cross it,
// First (the end point moves) or Second (the start point moves).
enum class Half { None, First, Second };

// The drawing variants, named after the classes that draw them.
enum class Variant {
    FMapRouteAirport,     // every flight of an airport query: path only, split, icon by zoom
    FMapRouteFlight,      // one flight: shadow and path, split, 30-point icon
    ByFlightMapRoute,     // legs of a flight: shadow and path, solid, label at mid-curve
    FlightMapRoute,       // flights of a route: shadow and path, solid, icons on one curve
    TripsMapRoute,        // trip flights: shadow and path, solid, label bubble
    ByAirportMapOverlay,  // overlays of an airport's flights: path only, split
    ByRouteMapOverlay,    // overlays of a route or flight: shadow and path, split
    ByTripsMapOverlay,    // overlays of the trips map: shadow and path, split
};

Family familyOf(Variant v);
bool hasShadow(Variant v);
QString variantName(Variant v);
std::optional<Variant> variantNamed(const QString& name);

// ---- points and bend

// Moves one end of a date-line half by one world width (x(+180) - x(-180)).
void shiftForDateLine(ScreenPoint& p0, ScreenPoint& p2, float worldWidth, Half half);

struct Chord {
    ScreenPoint left, right, mid;
    float w = 0;  // length
    float h = 0;  // half the length
};
// Left is the point of smaller x; on equal x the start point.
Chord chordOf(const ScreenPoint& p0, const ScreenPoint& p2);

// Columns of the distance table.
enum class BendColumn { RoutePath, RouteShadow, OverlayPath, OverlayShadow };
// The divisor k of the bend W = w / k for a great-circle distance in km.
float bendDivisor(double km, BendColumn column);
// The bend W of one curve of a variant.
float bendOf(Variant v, CurveKind kind, Half half, float w, double km);

// Below this chord length (points) the two airports share one point: the curve
// collapses to that point and no aircraft is placed.
inline constexpr float kMinChord = 1e-3f;
// The control point; the chord's midpoint when the chord is shorter than kMinChord.
ScreenPoint controlPoint(const Chord& chord, float bend, Family family);

// ---- samples

inline constexpr int kSampleCount = 101;
using Samples = std::array<ScreenPoint, kSampleCount>;
// The sample parameters t (0, then t + 0.01 rounded to float each step) and
// their "%.2f" texts, 0.00 to 1.00 each once.
const std::array<float, kSampleCount>& sampleTimes();
const std::array<QByteArray, kSampleCount>& sampleTexts();
// The index of the sample whose text equals `text`, or -1.
int sampleIndexOf(const QByteArray& text);

ScreenPoint curvePoint(const ScreenPoint& p0, const ScreenPoint& c, const ScreenPoint& p2,
                       double t);
void sampleCurve(const ScreenPoint& p0, const ScreenPoint& c, const ScreenPoint& p2, Samples& out);

// "%.2f" of a number.
QByteArray twoDecimals(double v);

// Where the position p cuts the samples: `position` is the sample whose text is
// that of p, `aircraft` the sample one step before (the text of p - 0.01, a
// negative zero read as "0.00"); -1 when no sample matches.
struct SplitPoints {
    int position = -1;
    int aircraft = -1;
};
SplitPoints splitPointsFor(float p);

// The overlay builders' split of one curve: sample indexes of the flown part
// (ending at the aircraft sample) and of the remaining part (beginning there).
// `stored(i)` says whether sample i is kept (a date-line half keeps only samples
// inside the world).
struct OverlaySplit {
    std::vector<int> flown, remaining;
    int aircraft = -1;
};
template <typename Stored>
OverlaySplit splitForOverlay(float p, Stored stored) {
    const SplitPoints sp = splitPointsFor(p);
    OverlaySplit out;
    out.flown.reserve(kSampleCount);
    out.remaining.reserve(kSampleCount);
    bool reached = false;
    for (int i = 0; i < kSampleCount; ++i) {
        if (i == sp.position) reached = true;
        if (!stored(i)) continue;
        if (reached) {
            out.remaining.push_back(i);
            continue;
        }
        if (i == sp.aircraft) {
            out.remaining.push_back(i);
            out.aircraft = i;
        }
        out.flown.push_back(i);
    }
    return out;
}

// The aircraft's heading in degrees from P0 to P2 (not the tangent): the angle
// of the chord direction, measured from the +x axis towards +y.
float headingDegrees(const ScreenPoint& p0, const ScreenPoint& p2);

// ---- one curve, all steps

struct Curve {
    ScreenPoint p0, p2;  // after any date-line shift
    Chord chord;
    float bend = 0;
    ScreenPoint control;
    bool degenerate = false;  // the chord is shorter than kMinChord
    Samples samples;
};
Curve makeCurve(Variant v, CurveKind kind, ScreenPoint p0, ScreenPoint p2, double km,
                Half half = Half::None, float worldWidth = 0);

// ---- date line, region, zoom

// Whether a flight between airports of these whole-hour offsets crosses the
// date line: offsets of opposite sign (zero counting as opposite) whose sizes
// add up to more than 14 hours.
bool crossesDateLine(int departureOffset, int arrivalOffset);

// The region over a set of coordinates: the bounding box, one degree more
// latitude span, centred on the box (seeded so an empty set gives no valid region).
map::CoordinateRegion fitRegion(const QList<map::Coordinate>& coordinates);
// The same with the centre moved to a corner of the box for a flight that
// crosses the date line: the smallest latitude and longitude when `sourceSide`,
// else the largest.
map::CoordinateRegion fitRegionAcrossDateLine(const QList<map::Coordinate>& coordinates,
                                              bool sourceSide);

struct LineSizes {
    float lineWidth = 0;          // route views of airports, flights and trips
    float byFlightLineWidth = 0;  // the by-flight route view
    float aircraft = 0;           // aircraft icon (square side)
};
LineSizes lineSizes(float latitudeDelta, float longitudeDelta);
struct DotSizes {
    float large = 0, small = 0;
};
// Airport dot diameters; none when no band applies (the caller keeps the last).
std::optional<DotSizes> dotSizes(float latitudeDelta, float longitudeDelta);
// Circle annotation side; none when no band applies.
std::optional<float> circleSize(float latitudeDelta, float longitudeDelta);

}  // namespace jl::routes
