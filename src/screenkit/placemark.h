#pragma once
#include <QString>
#include <QVariantMap>
#include <memory>

#include "platform/mapview/annotation.h"
#include "services/places/placessearch.h"

namespace jl {

// One found place as a pin: at the place's "lat" and "lng" (a missing value reads
// as 0), titled by its title with the escapes replaced and subtitled by its street
// address. `object` is the place dictionary the details screens show.
class PlaceMark : public map::Annotation {
public:
    explicit PlaceMark(const QVariantMap& place)
        : object(place), coordinate_{places::placeLatitude(place), places::placeLongitude(place)} {}
    static std::shared_ptr<PlaceMark> initWithCoordinateValue(const QVariantMap& place) {
        return std::make_shared<PlaceMark>(place);
    }
    map::Coordinate coordinate() const override { return coordinate_; }
    QString title() const override { return places::placeTitle(object); }
    QString subtitle() const override { return places::placeSubtitle(object); }
    QString description() const { return QStringLiteral("PlaceMark-- Object=%1").arg(subtitle()); }

    const QVariantMap object;

private:
    map::Coordinate coordinate_;
};

}  // namespace jl
