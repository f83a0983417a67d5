#pragma once
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <optional>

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

// How far latitudes and longitudes reach either way.
inline constexpr double kLatitudeLimit = 90.0;
inline constexpr double kLongitudeLimit = 180.0;

// Whether a value is a coordinate: a finite number of at most `limit` degrees
// either way (kLatitudeLimit, kLongitudeLimit).
bool isCoordinate(double value, double limit);
// Whether both halves of a place are.
bool isCoordinate(const Coordinate& c);
// A coordinate written as text by something outside (an answer, an archive, a
// peer's flight): its number when the text reads as one (numberInText) that is a
// coordinate; none for anything else ("1e308", "inf", "nan", 91 as a latitude,
// words).
std::optional<double> coordinateValue(QStringView text, double limit);
// What a record keeps of such a text: none (a null text, which every reader of
// the record takes for a missing coordinate) where the text reads as a number that
// is no coordinate; the text as it came otherwise (a coordinate, an empty text, and
// words, which every reader takes for a missing coordinate too).
QString screenedCoordinate(const QString& text, double limit);
// The same for a place's two texts, each on its own.
void screenCoordinates(QString& latitude, QString& longitude);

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
// The farthest longitude projected: a world and a half either way, room for a
// point moved across the date line and for a region around it.
inline constexpr double kMaxProjectedLongitude = 540.0;

MapPoint mapPointForCoordinate(const Coordinate& c);
Coordinate coordinateForMapPoint(const MapPoint& p);

// The projection on a unit world (0..1 in both directions), the same as the map
// point divided by kWorldSize. Latitudes beyond the Mercator limit are drawn at
// it, longitudes beyond kMaxProjectedLongitude at that, and a value that is no
// number as 0: whatever a coordinate holds, its point is one a painter can take.
QPointF unitPoint(const Coordinate& c);
Coordinate coordinateForUnitPoint(const QPointF& p);

// Great-circle distance in metres (haversine on a sphere of 6,371,000 m).
double distanceMeters(const Coordinate& a, const Coordinate& b);

}  // namespace jl::map
