#pragma once
#include <QPointF>
#include <QRectF>

namespace jl::map {

// A place on the earth in decimal degrees. Longitudes beyond +-180 are kept as
// they are (a point right of the world's east edge answers more than 180).
struct Coordinate {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const Coordinate&) const = default;
};

struct CoordinateSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
    bool operator==(const CoordinateSpan&) const = default;
};

struct CoordinateRegion {
    Coordinate center;
    CoordinateSpan span;
    bool operator==(const CoordinateRegion&) const = default;
};

// Projected map coordinates (Web Mercator) on a square world of kWorldSize units,
// x growing east from longitude -180 and y growing south from the north edge.
struct MapPoint {
    double x = 0;
    double y = 0;
    bool operator==(const MapPoint&) const = default;
};

inline constexpr double kWorldSize = 268435456.0;  // 2^28
// The Mercator projection's latitude limit.
inline constexpr double kMaxLatitude = 85.0511287798066;

MapPoint mapPointForCoordinate(const Coordinate& c);
Coordinate coordinateForMapPoint(const MapPoint& p);

// The projection on a unit world (0..1 in both directions), the same as the map
// point divided by kWorldSize.
QPointF unitPoint(const Coordinate& c);
Coordinate coordinateForUnitPoint(const QPointF& p);

// Great-circle distance in metres (haversine on a sphere of 6,371,000 m).
double distanceMeters(const Coordinate& a, const Coordinate& b);

}  // namespace jl::map
