#pragma once
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>
#include <memory>

#include "platform/mapview/annotation.h"
#include "platform/mapview/annotationview.h"
#include "platform/mapview/mapview.h"
#include "platform/mapview/overlay.h"

namespace jl {

class FlightObject;
class TripFlight;

// ---- map style (user default SelectMapStyle: 1 standard, 2 satellite, 3 hybrid)

int selectMapStyle();
// What the screens do as they load: an absent style (0) becomes 1; with
// `replaceFour` (the tablet flight map) 4 becomes 1 as well.
void normaliseMapStyle(bool replaceFour = false);
// Stores 1 for any style but 1, 2 and 3.
void storeStandardForUnknownMapStyle();
// 2 satellite, 3 hybrid, anything else standard.
map::MapType mapTypeForStyle(int style);
bool isDarkMapStyle(int style);  // 2 or 3

// The aircraft icon of the current style, pointing along heading 0: 30 points
// square, with `dpr` pixels a point (the ratio of the device it is drawn on).
QImage getFlightImage(qreal dpr = 1);
// The image `name` as the maps draw it: ui::imageNamed() at `size` points for
// ratio `dpr` (kept for the run there), as a QImage sharing its pixels.
QImage mapImageNamed(const QString& name, const QSize& size, qreal dpr);
// A copy of `image` turned by `degrees` about the source's centre, on a canvas
// the size of the turned rectangle's bounding box (truncated to whole points).
// The copy keeps the source's pixel ratio: it is turned in points.
QImage CGImageRotatedByAngle(const QImage& image, float degrees);

// ---- sizes of the 4.0 maps' annotation views at the map's current zoom

// The rectangle with its origin kept and the circle's side for the zoom; the
// rectangle unchanged when the map spans less than the smallest band.
QRectF getCircleAnotationFrame(const map::MapView& map, const QRectF& rect);
// The aircraft view's size for the zoom.
QSizeF getFlightAnotationFrame(const map::MapView& map);

// ---- airport pins of the pre-4.0 maps; the screens tell them apart by class

class AirportPin : public map::Annotation {
public:
    explicit AirportPin(const map::Coordinate& c) : coordinate_(c) {}
    map::Coordinate coordinate() const override { return coordinate_; }
    QString title() const override { return airportName; }
    QString subtitle() const override { return QStringLiteral(""); }
    QString airportName;

private:
    map::Coordinate coordinate_;
};
class SourcePin : public AirportPin {
public:
    using AirportPin::AirportPin;
};
class DestPin : public AirportPin {
public:
    using AirportPin::AirportPin;
};
class MiddlePin : public AirportPin {
public:
    using AirportPin::AirportPin;
};

// ---- the aircraft of both drawing generations

class FlightAnotation : public map::Annotation {
public:
    map::Coordinate coordinate() const override { return coordinate_; }
    void setCoordinate(const map::Coordinate& c) { coordinate_ = c; }
    // The label: normally airline and flight number; "" when none.
    QString title() const override {
        return airLineNmae.isNull() ? QStringLiteral("") : airLineNmae;
    }

    QString airLineNmae;
    bool isEnRoute = false;
    std::shared_ptr<FlightObject> flightObj;
    QString sAirportCode, dAirportCode;
    std::shared_ptr<TripFlight> tfObj;
    float rotate = 0;  // heading in degrees

private:
    map::Coordinate coordinate_;
};

// ---- airport circle of the 4.0 maps

class Circle : public map::Annotation {
public:
    explicit Circle(const map::Coordinate& c = {}) : coordinate_(c) {}
    map::Coordinate coordinate() const override { return coordinate_; }
    void setCoordinate(const map::Coordinate& c) { coordinate_ = c; }
    QString title() const override { return airportName; }
    QString subtitle() const override { return QStringLiteral(""); }

    QString airportName;
    bool isSource = false;
    bool isMiddle = false;
    bool isToDraw = false;  // a drawn dot when set, a pin otherwise
    QPointF centerPoint;

private:
    map::Coordinate coordinate_;
};

// Reuse identifiers of the screens' annotation views.
inline const QString kCircleViewIdentifier = QStringLiteral("circleview");
inline const QString kPinViewIdentifier = QStringLiteral("pinview");
inline const QString kFlightViewIdentifier = QStringLiteral("eventview");

// An airport dot: orange with a red outline on a standard map, yellow with a
// green outline on the others. An annotation of another class empties its frame.
class CircleAnotationView : public map::AnnotationView {
public:
    CircleAnotationView(std::shared_ptr<map::Annotation> annotation,
                        const QString& reuseIdentifier);
    void setAnnotation(std::shared_ptr<map::Annotation> annotation) override;
    void set_map(map::MapView* m) { map_ = m; }
    void drawRect(QPainter& painter, const QRectF& rect) override;
    std::optional<QRectF> drawnRect() const override { return QRectF(QPointF(0, 0), size()); }
    std::shared_ptr<Circle> myCircle;

private:
    map::MapView* map_ = nullptr;
};

// The aircraft of the 4.0 maps: the style's icon turned by the annotation's heading.
class FlightAnotationView : public map::AnnotationView {
public:
    FlightAnotationView(std::shared_ptr<map::Annotation> annotation,
                        const QString& reuseIdentifier);
    void setAnnotation(std::shared_ptr<map::Annotation> annotation) override;
    void drawRect(QPainter& painter, const QRectF& rect) override;
    std::shared_ptr<FlightAnotation> fAn;

private:
    QImage turned_;
    float turnedAngle_ = 0;
    qint64 turnedFrom_ = 0;
};

// A polyline overlay of a flight path with its two drawing flags.
class CustomLineView : public map::Polyline {
public:
    using map::Polyline::Polyline;
    static std::shared_ptr<CustomLineView> polylineWithPoints(const map::MapPoint* points,
                                                              int count) {
        return std::make_shared<CustomLineView>(points, count);
    }
    bool isDashPattern = false;  // the remaining part: dashed
    bool isShadow = false;       // the shadow curve
};

// The view of a flight path: grey for the shadow curve, else orange on the standard
// map and white on the others; 4 points wide. Null for any other overlay.
map::PolylineView* makeRouteLineView(const map::MapView& map,
                                     const std::shared_ptr<map::Overlay>& overlay);
// Gives the shown flight paths (not their shadows) the colour of the map's type.
void recolourRouteLines(map::MapView& map);

}  // namespace jl
