/*
 * Checks coordinates that come as numbers or text, and converts between degrees, a unit Web
 * Mercator square and map points. The map point functions only scale the unit ones by kWorldSize,
 * so the projection and its clamping live in unitPoint(). The way back clamps nothing, and
 * distances are taken from the degrees without projecting.
 */
#include "geo.h"

#include "platform/foundation/numbertext.h"

#include <algorithm>
#include <cmath>

namespace jl::map {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadius = 6371000.0;
}  // namespace

bool isCoordinate(double value, double limit) {
    return std::isfinite(value) && std::abs(value) <= limit;
}

bool isCoordinate(const Coordinate& c) {
    return isCoordinate(c.latitude, kLatitudeLimit) && isCoordinate(c.longitude, kLongitudeLimit);
}

std::optional<double> coordinateValue(QStringView text, double limit) {
    const std::optional<double> v = numberInText(text);
    if (!v || !isCoordinate(*v, limit)) return std::nullopt;
    return v;
}

QString screenedCoordinate(const QString& text, double limit) {
    const std::optional<double> v = numberInText(text);
    return !v || isCoordinate(*v, limit) ? text : QString();
}

void screenCoordinates(QString& latitude, QString& longitude) {
    latitude = screenedCoordinate(latitude, kLatitudeLimit);
    longitude = screenedCoordinate(longitude, kLongitudeLimit);
}

namespace {
// A value the projection takes: a number, and no farther than `limit`.
double projectable(double value, double limit) {
    return std::isfinite(value) ? std::clamp(value, -limit, limit) : 0.0;
}
}  // namespace

QPointF unitPoint(const Coordinate& c) {
    const double lat = projectable(c.latitude, kMaxLatitude) * kPi / 180.0;
    // Longitude 0 gives 0.5, and the clamp at 540 degrees keeps x from -1 to 2.
    const double x = (projectable(c.longitude, kMaxProjectedLongitude) + 180.0) / 360.0;
    // At the equator the tangent is 1, its logarithm 0 and y 0.5. Without the latitude clamp the
    // logarithm would run off near the poles.
    const double y = 0.5 - std::log(std::tan(kPi / 4 + lat / 2)) / (2 * kPi);
    return {x, y};
}

Coordinate coordinateForUnitPoint(const QPointF& p) {
    const double lon = p.x() * 360.0 - 180.0;
    // Undoes the logarithm of the tangent: y = 0.5 answers latitude 0 and y = 0 about 85.05.
    const double lat = std::atan(std::sinh((0.5 - p.y()) * 2 * kPi)) * 180.0 / kPi;
    return {lat, lon};
}

MapPoint mapPointForCoordinate(const Coordinate& c) {
    const QPointF u = unitPoint(c);
    return {u.x() * kWorldSize, u.y() * kWorldSize};
}

Coordinate coordinateForMapPoint(const MapPoint& p) {
    return coordinateForUnitPoint(QPointF(p.x / kWorldSize, p.y / kWorldSize));
}

double distanceMeters(const Coordinate& a, const Coordinate& b) {
    const double la1 = a.latitude * kPi / 180.0, la2 = b.latitude * kPi / 180.0;
    const double dla = la2 - la1;
    // The difference needs no wrapping: 179 and -179 are 358 degrees apart here, but the squared
    // sine of half of that equals the one for 2 degrees.
    const double dlo = (b.longitude - a.longitude) * kPi / 180.0;
    const double h = std::sin(dla / 2) * std::sin(dla / 2) +
                     std::cos(la1) * std::cos(la2) * std::sin(dlo / 2) * std::sin(dlo / 2);
    // Rounding can lift the root just above 1 for opposite points, where asin would answer NaN.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

}  // namespace jl::map
