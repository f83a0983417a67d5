/*
 * Turns the stored map style into a map type and an aircraft icon, and draws the airport dots, the
 * aircraft and the route lines. The icon follows the stored style, while dots and lines follow the
 * map's own type, so a style change has to reach both for the colours to match. Dot and aircraft
 * sizes are worked out from the region the map currently spans.
 */
#include "markers.h"

#include <QPainter>
#include <QTransform>
#include <cmath>
#include <typeinfo>

#include "core/routegeometry.h"
#include "platform/foundation/userdefaults.h"
#include "platform/mapview/graphicscontext.h"
#include "platform/ui/image.h"

namespace jl {

namespace {
const QString kStyleKey = QStringLiteral("SelectMapStyle");
}

int selectMapStyle() { return int(UserDefaults::standard().integerForKey(kStyleKey)); }

void normaliseMapStyle(bool replaceFour) {
    const int s = selectMapStyle();
    if (s == 0 || (replaceFour && s == 4)) {
        UserDefaults::standard().setInteger(kStyleKey, 1);
        UserDefaults::standard().synchronize();
    }
}

void storeStandardForUnknownMapStyle() {
    const int s = selectMapStyle();
    // Stricter than normaliseMapStyle: a stored 7 passes through there but becomes 1 here, as does
    // a negative value.
    if (s >= 1 && s <= 3) return;
    UserDefaults::standard().setInteger(kStyleKey, 1);
    UserDefaults::standard().synchronize();
}

map::MapType mapTypeForStyle(int style) {
    if (style == 2) return map::MapType::Satellite;
    if (style == 3) return map::MapType::Hybrid;
    return map::MapType::Standard;
}

bool isDarkMapStyle(int style) { return style == 2 || style == 3; }

QImage mapImageNamed(const QString& name, const QSize& size, qreal dpr) {
    // The pixmap imageNamed() keeps for the run: its image shares the pixels.
    return ui::imageNamed(name, size, dpr > 0 ? dpr : 1).toImage();
}

QImage getFlightImage(qreal dpr) {
    static const QString standard = QStringLiteral("standardflight_icon.png");
    static const QString satellite = QStringLiteral("sateliteflight_icon.png");
    return mapImageNamed(isDarkMapStyle(selectMapStyle()) ? satellite : standard, QSize(), dpr);
}

QImage CGImageRotatedByAngle(const QImage& image, float degrees) {
    if (image.isNull()) return {};
    // The angle is narrowed to float once, and both the bounding box and the painter use that
    // value, so canvas and drawing agree.
    const float radians = float(double(degrees) * 0.017453292519943295);
    const QSizeF points = image.deviceIndependentSize();
    const double w = points.width(), h = points.height();
    const QRectF box = QTransform().rotateRadians(radians).mapRect(QRectF(0, 0, w, h));
    // A 30-point square turned by 45 degrees has a box about 42.43 wide, so the canvas is 42
    // points, or 84 pixels at ratio 2.
    const int bw = int(box.width()), bh = int(box.height());
    if (bw <= 0 || bh <= 0) return {};
    const qreal dpr = image.devicePixelRatio();
    QImage out((QSizeF(bw, bh) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so the drawing below is in points at any ratio.
    out.setDevicePixelRatio(dpr);
    // A new QImage holds uninitialised pixels, and the turned icon does not cover the corners.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Turned about the source's centre, not the new canvas's.
    p.translate(w / 2, h / 2);
    p.rotate(qRadiansToDegrees(double(radians)));
    p.translate(-w / 2, -h / 2);
    p.drawImage(QRectF(0, 0, w, h), image);
    p.end();
    return out;
}

QRectF getCircleAnotationFrame(const map::MapView& map, const QRectF& rect) {
    const map::CoordinateRegion r = map.region();
    const auto size = routes::circleSize(float(r.span.latitudeDelta), float(r.span.longitudeDelta));
    if (!size) return rect;
    return QRectF(rect.topLeft(), QSizeF(*size, *size));
}

// The side depends on the span at the moment of the call, so it has to be asked for again after a
// zoom.
QSizeF getFlightAnotationFrame(const map::MapView& map) {
    const map::CoordinateRegion r = map.region();
    const float side =
        routes::lineSizes(float(r.span.latitudeDelta), float(r.span.longitudeDelta)).aircraft;
    return QSizeF(side, side);
}

// ---- views

CircleAnotationView::CircleAnotationView(std::shared_ptr<map::Annotation> annotation,
                                         const QString& reuseIdentifier)
    : map::AnnotationView(nullptr, reuseIdentifier) {
    // The base is built with no annotation and gets it here, because a base constructor cannot
    // reach this class's override.
    setAnnotation(std::move(annotation));
}

void CircleAnotationView::setAnnotation(std::shared_ptr<map::Annotation> annotation) {
    map::AnnotationView::setAnnotation(annotation);
    // An exact class match: a subclass of Circle would take the other branch. That branch empties
    // the frame but leaves myCircle on the previous circle, and the matching branch sets no size.
    if (annotation && typeid(*annotation) == typeid(Circle))
        myCircle = std::static_pointer_cast<Circle>(annotation);
    else
        setFrame(QRectF());
}

void CircleAnotationView::drawRect(QPainter& p, const QRectF& rect) {
    // Until set_map is called the dot takes the standard colours.
    const bool standard = !map_ || map_->mapType() == map::MapType::Standard;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(standard ? QColor(255, 128, 0) : QColor(255, 255, 0));
    p.setPen(QPen(standard ? QColor(255, 0, 0) : QColor(0, 255, 0), 1.0));
    // The 1-point pen is centred on the outline, so the half-point inset keeps it inside: in a
    // 10-point rect the ellipse is 9 wide and the stroke ends at 0 and 10.
    p.drawEllipse(rect.adjusted(0.5, 0.5, -0.5, -0.5));
}

FlightAnotationView::FlightAnotationView(std::shared_ptr<map::Annotation> annotation,
                                         const QString& reuseIdentifier)
    : map::AnnotationView(nullptr, reuseIdentifier) {
    setAnnotation(std::move(annotation));
}

void FlightAnotationView::setAnnotation(std::shared_ptr<map::Annotation> annotation) {
    map::AnnotationView::setAnnotation(annotation);
    if (annotation && typeid(*annotation) == typeid(FlightAnotation))
        fAn = std::static_pointer_cast<FlightAnotation>(annotation);
    else
        setFrame(QRectF());
}

void FlightAnotationView::drawRect(QPainter& p, const QRectF& rect) {
    // The turned icon is kept while the heading and the style's icon stay.
    const QImage icon = getFlightImage(map::devicePixelRatioOf(p));
    const float angle = fAn ? fAn->rotate : 0.0f;
    // The cache key changes when the style or the pixel ratio yields another icon, which forces a
    // new turn even at the same heading.
    if (turned_.isNull() || turnedAngle_ != angle || turnedFrom_ != icon.cacheKey()) {
        turned_ = CGImageRotatedByAngle(icon, angle);
        turnedAngle_ = angle;
        turnedFrom_ = icon.cacheKey();
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The whole turned canvas is fitted into rect, so a diagonal heading shows a smaller aircraft:
    // a 42-point canvas in a 30-point rect is scaled by about 0.71.
    p.drawImage(rect, turned_);
}

namespace {

QColor routeLineColour(const map::MapView& map) {
    return map.mapType() == map::MapType::Standard ? QColor(255, 128, 0) : QColor(Qt::white);
}

}  // namespace

map::PolylineView* makeRouteLineView(const map::MapView& map,
                                     const std::shared_ptr<map::Overlay>& overlay) {
    auto line = std::dynamic_pointer_cast<CustomLineView>(overlay);
    if (!line) return nullptr;
    auto* v = new map::PolylineView(line);
    // The colour is chosen once, when the view is made, so isShadow must be set by then; a later
    // change of map type reaches the line through recolourRouteLines.
    v->strokeColor = line->isShadow ? QColor(Qt::darkGray) : routeLineColour(map);
    v->lineWidth = 4;
    return v;
}

void recolourRouteLines(map::MapView& map) {
    const QColor colour = routeLineColour(map);
    for (const auto& o : map.overlays()) {
        auto line = std::dynamic_pointer_cast<CustomLineView>(o);
        // Shadows stay dark grey on every map type.
        if (!line || line->isShadow) continue;
        // An overlay whose view is absent or of another class is passed over.
        if (auto* v = dynamic_cast<map::PolylineView*>(map.viewForOverlay(o)))
            v->strokeColor = colour;
    }
}

}  // namespace jl
