#pragma once
#include <QString>
#include <QVariantMap>
#include <optional>

#include "platform/geo/geo.h"

namespace jl::map {

// Something placed on a map at a coordinate. The map keeps annotations by shared
// pointer; subclasses add what their views need.
class Annotation {
public:
    virtual ~Annotation() = default;
    virtual Coordinate coordinate() const = 0;
    // Texts of the callout; shown as plain text.
    virtual QString title() const { return {}; }
    virtual QString subtitle() const { return {}; }
};

// An annotation with settable fields.
class PointAnnotation : public Annotation {
public:
    PointAnnotation() = default;
    explicit PointAnnotation(const Coordinate& c, const QString& title = {})
        : coordinate_(c), title_(title) {}
    Coordinate coordinate() const override { return coordinate_; }
    void setCoordinate(const Coordinate& c) { coordinate_ = c; }
    QString title() const override { return title_; }
    void setTitle(const QString& t) { title_ = t; }
    QString subtitle() const override { return subtitle_; }
    void setSubtitle(const QString& t) { subtitle_ = t; }

private:
    Coordinate coordinate_;
    QString title_, subtitle_;
};

// A reverse-geocoded place: its coordinate and address fields (keys such as
// "Street", "City", "State", "ZIP", "Country", "CountryCode").
class Placemark : public Annotation {
public:
    Placemark(const Coordinate& c, const QVariantMap& address)
        : coordinate_(c), address_(address) {}
    Coordinate coordinate() const override { return coordinate_; }
    const QVariantMap& addressDictionary() const { return address_; }
    QString title() const override { return address_.value(QStringLiteral("City")).toString(); }

private:
    Coordinate coordinate_;
    QVariantMap address_;
};

// The device's position as the map shows it. The desktop has no location
// hardware: whoever knows a position hands it to the map (MapView::setUserLocation).
class UserLocation : public Annotation {
public:
    Coordinate coordinate() const override { return location.value_or(Coordinate{}); }
    QString title() const override { return QStringLiteral("Current Location"); }
    std::optional<Coordinate> location;
};

}  // namespace jl::map
