/*
 * Paints flight routes over a map as curves with airport dots, aircraft icons and labels. paint()
 * clips to lineFrame_ and calls the class's drawRect, which projects the airports through the map
 * on each repaint. The constructors fit region_, except that TripsMapRoute waits for setRegion.
 * Shared state steers the drawing: StatusQuery decides whether or how three of the classes draw,
 * ScreenState.timeStamp and the flights' isTimeStamp ask for two halves at the date line, and
 * isAsded limits the making of annotations to the first suitable repaint.
 */
#include "routeviews.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "core/appstate.h"
#include "platform/ui/view.h"
#include "screenkit/overlaybuilders.h"
#include "screenkit/screenstate.h"

namespace jl {

using map::GraphicsContext;
using routes::CurveKind;
using routes::Half;
using routes::ScreenPoint;
using routes::Variant;

namespace {

QPointF toPointF(const ScreenPoint& p) { return {p.x, p.y}; }

const QColor kShadow(0, 0, 0, 128);
const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kOrange(255, 128, 0);
const QColor kYellow(255, 255, 0);
const QColor kGreen(0, 255, 0);
const QList<double> kDash{4, 4};

// Mode 1 is the first half of a date-line flight and 2 the second; the callers pass 3 for an
// ordinary flight, which falls through to the whole curve.
Half halfForMode(int isStarting) {
    return isStarting == 1 ? Half::First : isStarting == 2 ? Half::Second : Half::None;
}

// The distance on screen between longitudes -180 and 180. It changes with the zoom, so it is
// measured for each curve and not kept.
float worldWidth(const map::MapView& map) {
    return float(map.convertCoordinate({0, 180}).x()) - float(map.convertCoordinate({0, -180}).x());
}

// The two end points of a flight in the map, one of them moved across the date
// line for a half.
void endPoints(const map::MapView& map, const GeoLocation& s, const GeoLocation& e, ScreenPoint& p0,
               ScreenPoint& p2) {
    p0 = toScreen(map.convertCoordinate(coordinateOf(s)));
    p2 = toScreen(map.convertCoordinate(coordinateOf(e)));
}

routes::Curve curveFor(Variant v, CurveKind kind, const map::MapView& map, const GeoLocation& s,
                       const GeoLocation& e, Half half) {
    ScreenPoint p0, p2;
    endPoints(map, s, e, p0, p2);
    // makeCurve receives the plainly projected ends together with the half and the world's width.
    // A whole flight passes 0 and saves the two extra projections.
    return routes::makeCurve(v, kind, p0, p2, kilometres(s, e), half,
                             half == Half::None ? 0.0f : worldWidth(map));
}

// Strokes a curve from its start through the samples. With `split`, the part up
// to the sample of the position is stroked solid and the rest dashed (the dash in
// force when each stroke is made); `afterSplit` runs after the stroke at the
// position (the width is set again there).
void strokeCurve(GraphicsContext& ctx, const routes::Curve& c, bool split, float p, bool lineToEnd,
                 const std::function<void()>& afterSplit = {}) {
    ctx.moveTo(toPointF(c.p0));
    const auto& t = routes::sampleTimes();
    // Without a split the index is -1, which no sample matches, so the curve is stroked in one
    // piece.
    const int pos = split ? routes::splitPointsFor(p).position : -1;
    for (int i = 0; i < routes::kSampleCount; ++i) {
        const QPointF s = toPointF(c.samples[i]);
        if (split) {
            // Ends the solid part at this sample and starts the next path at the same point, so
            // that no gap opens between the two strokes.
            if (i == pos) {
                ctx.addLineTo(s);
                ctx.strokePath();
                if (afterSplit) afterSplit();
                ctx.moveTo(s);
            }
            // Set after the stroke above, so the solid part uses the dash chosen at the sample
            // before the position, and the final stroke uses the one chosen at the last sample.
            // The dash stays in force after the function returns, so callers that go on to stroke
            // dots must reset it.
            ctx.setLineDash(0, t[i] >= p ? kDash : QList<double>{});
        }
        ctx.addLineTo(s);
    }
    if (lineToEnd) ctx.addLineTo(toPointF(c.p2));
    ctx.strokePath();
}

// The centre is kept whatever the size: a dot of 12 around (100, 50) gives a square from (94, 44)
// to (106, 56).
QRectF dotRect(const QPointF& centre, float size) {
    return QRectF(centre.x() - size / 2, centre.y() - size / 2, size, size);
}

void setDotColours(GraphicsContext& ctx, const map::MapView& map) {
    const bool standard = map.mapType() == map::MapType::Standard;
    ctx.setFillColor(standard ? kOrange : kYellow);
    ctx.setStrokeColor(standard ? kRed : kGreen);
}

// The image itself is turned and then drawn in an upright square centred on the point, so the
// painter's own transform is left alone.
void drawIcon(GraphicsContext& ctx, const QPointF& at, float size, float heading) {
    const QImage icon = CGImageRotatedByAngle(getFlightImage(ctx.devicePixelRatio()), heading);
    ctx.drawImage(QRectF(at.x() - size / 2, at.y() - size / 2, size, size), icon);
}

// The trips maps' label bubble (drawn upside down) turned the right way up, for
// ratio `dpr`; kept per ratio, as every flight in the air draws one.
QImage turnedBubble(qreal dpr) {
    // Lives as long as the program and gains one entry per distinct ratio, so a display at 1 and
    // another at 2 leave two images. Nothing locks the list, so calls must stay on one thread.
    static QList<std::pair<qreal, QImage>> kept;
    for (const auto& [ratio, image] : std::as_const(kept))
        if (ratio == dpr) return image;
    const QImage turned =
        CGImageRotatedByAngle(mapImageNamed(QStringLiteral("img.png"), QSize(100, 30), dpr), 180);
    kept.append({dpr, turned});
    return turned;
}

// The screen point is turned into a coordinate, so the annotation keeps its place on the ground
// when the map is moved or zoomed.
std::shared_ptr<FlightAnotation> annotationAt(const map::MapView& map, const QPointF& p) {
    auto a = std::make_shared<FlightAnotation>();
    a->setCoordinate(map.convertPoint(p));
    return a;
}

// The bubble's bold 10-point type, smaller (down to 7) when the text would not
// fit its box on one line.
void networkIndicatorOff() { AppDelegateState::shared().networkActivityIndicatorVisible = false; }

}  // namespace

// ---- common ---------------------------------------------------------------------------

void RouteView::setHidden(bool hidden) { hidden_ = hidden; }

// lineFrame_ is the clip used by paint, so it has to follow the map's size. FirsttimeLoaded is
// shared with TripsMapRoute: once it is set here, that class no longer uses its fixed first area.
void RouteView::mapRegionChanged(map::MapView& map) {
    ScreenState& screens = screenState();
    if (!screens.FirsttimeLoaded) screens.FirsttimeLoaded = true;
    lineFrame_ = QRectF(0, 0, map.width(), map.height());
    map.update();
}

QColor RouteView::getLineColor() { return isDarkMapStyle(selectMapStyle()) ? kWhite : kOrange; }

void RouteView::paint(QPainter& painter, map::MapView& map) {
    if (hidden_) return;
    // An empty frame means no clipping at all, not that nothing is drawn. Intersecting keeps any
    // narrower clip the painter already has.
    if (!lineFrame_.isEmpty()) painter.setClipRect(lineFrame_, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    map::PainterContext ctx(painter);
    drawRect(ctx, map);
}

// Gives true only when the point was handed to target; a hidden view, or one without a target,
// reports the tap as not handled.
bool TappableRouteView::tapped(map::MapView&, const QPointF& point) {
    if (hidden_ || !target) return false;
    target(point);
    return true;
}

std::shared_ptr<FlightAnotation> flightAnnotationNear(
    const map::MapView& map, const QList<std::shared_ptr<FlightAnotation>>& annotations,
    const QPointF& point) {
    // Screen points are single-precision, as the drawing holds them: a
    // coordinate's round trip through the projection lands on the same point.
    const ScreenPoint p = toScreen(map.convertCoordinate(map.convertPoint(point)));
    for (const auto& a : annotations) {
        if (!a) continue;
        const ScreenPoint q = toScreen(map.convertCoordinate(a->coordinate()));
        // Twenty points or less, give or take the projection's rounding.
        constexpr float kReach = 20.0f + 0.01f;
        // The reach is a square, not a circle: an offset of (20, 20) counts although it is about
        // 28 away, while (21, 0) does not. The first match in list order is returned, even if a
        // later one is nearer.
        if (std::abs(q.x - p.x) <= kReach && std::abs(q.y - p.y) <= kReach) return a;
    }
    return nullptr;
}

// ---- FMapRoute --------------------------------------------------------------------------

FMapRoute::FMapRoute(const GeoLocation& departure, const GeoLocation& arrival, const QRectF& frame,
                     const FlightList& answer)
    : TappableRouteView(frame), points_{departure, arrival} {
    fitRegion(answer);
}

FMapRoute::FMapRoute(const QList<std::shared_ptr<FlightPathObject>>& flights, const QRectF& frame,
                     const FlightList& answer)
    : TappableRouteView(frame), flights_(flights) {
    fitRegion(answer);
}

void FMapRoute::fitRegion(const FlightList& answer) {
    auto& app = AppDelegateState::shared();
    ScreenState& screens = screenState();
    // Only an airport query with no flight selected is centred on one airport. Each other case,
    // and an answer without usable coordinates, goes on to fit the drawn flights.
    if (app.StatusQuery == 2 && !app.isFlightSelected) {
        // Centred on the queried airport of the answer's first flight.
        // The first flight that knows the airport's place gives it; a flight
        // without coordinates is passed over rather than read as 0, 0.
        const bool arrivals = screens.deparatureType != 0;
        for (const auto& f : answer) {
            if (!f) continue;
            bool latOk = false, lonOk = false;
            const double lat = (arrivals ? f->DLatitude : f->Latitude).toDouble(&latOk);
            const double lon = (arrivals ? f->DLongitude : f->Longitude).toDouble(&lonOk);
            if (!latOk || !lonOk) continue;
            region_.span = {20, 20};
            region_.center = {lat, lon};
            return;
        }
        // No flight of the answer knows it: the drawn flights' region.
    }
    QList<map::Coordinate> coords;
    // Each constructor fills only one of points_ and flights_, so just one of these loops adds
    // anything.
    for (const auto& g : points_) coords.append(coordinateOf(g));
    for (const auto& f : flights_) {
        // The two ends are taken separately, so a flight with a single known airport still widens
        // the region although the drawing skips it.
        if (f && f->sLocation) coords.append(coordinateOf(*f->sLocation));
        if (f && f->eLocation) coords.append(coordinateOf(*f->eLocation));
    }
    region_ = screens.timeStamp ? routes::fitRegionAcrossDateLine(coords, screens.showSource)
                                : routes::fitRegion(coords);
}

void FMapRoute::drawRect(GraphicsContext& ctx, map::MapView& map) {
    auto& app = AppDelegateState::shared();
    ScreenState& screens = screenState();
    const QColor color = getLineColor();
    // A single route is plotted as one curve, or as two passes at the date line. The airport query
    // draws all its flights in one call, which handles the date line flight by flight.
    if (app.StatusQuery != 2 || app.isFlightSelected) {
        plotRoute(ctx, map, color, true);
        if (screens.timeStamp) plotRoute(ctx, map, color, false);
    } else {
        plotRouteFlightPath(ctx, map, color);
    }
}

void FMapRoute::plotRoute(GraphicsContext& ctx, map::MapView& map, const QColor& color,
                          bool withValue) {
    // The fixed pair of points takes precedence; otherwise only the first flight is used, and
    // nothing is drawn if it lacks an airport.
    GeoLocation s, e;
    if (points_.size() >= 2) {
        s = points_[0];
        e = points_[1];
    } else if (!flights_.isEmpty() && flights_[0] && flights_[0]->sLocation &&
               flights_[0]->eLocation) {
        s = *flights_[0]->sLocation;
        e = *flights_[0]->eLocation;
    } else {
        return;
    }
    ScreenState& screens = screenState();
    const Half half = screens.timeStamp ? (withValue ? Half::First : Half::Second) : Half::None;
    const routes::Curve path = curveFor(Variant::FMapRouteFlight, CurveKind::Path, map, s, e, half);
    const routes::Curve shadow =
        curveFor(Variant::FMapRouteFlight, CurveKind::Shadow, map, s, e, half);
    const float p = float(screens.flightPosition);

    // Airport dots: red on the standard style, white otherwise.
    ctx.setFillColor(selectMapStyle() == 1 ? kRed : kWhite);
    ctx.fillEllipse(dotRect(toPointF(path.chord.left), 12));
    ctx.fillEllipse(dotRect(toPointF(path.chord.right), 12));

    // The shadow is stroked before the path so that the path lies on top of it.
    ctx.setStrokeColor(kShadow);
    ctx.setLineWidth(4);
    strokeCurve(ctx, shadow, true, p, false, [&ctx] { ctx.setLineWidth(4); });
    ctx.setStrokeColor(color);
    ctx.setLineWidth(4);
    strokeCurve(ctx, path, true, p, true);

    // The airport dots and strokes are already done; a degenerate curve only goes without an
    // aircraft and its annotation.
    if (path.degenerate) return;
    const QPointF at = toPointF(routes::curvePoint(path.p0, path.control, path.p2, double(p)));
    // The heading is taken from end point to end point, not from the bend, so the icon points the
    // same way wherever it is on the curve.
    drawIcon(ctx, at, 30, routes::headingDegrees(path.p0, path.p2));
    // Drawing repeats on each repaint, but the annotation must be made once. With a date-line
    // flight the first pass sets the flag, so the second pass draws its icon without adding
    // another annotation.
    if (!screens.isAsded) {
        auto a = annotationAt(map, at);
        if (!screens.airLineName.isEmpty()) a->airLineNmae = screens.airLineName;
        screens.selectedFlightAnotation = a;
        screens.allFlightAnnotations.append(a);
        screens.isAsded = true;
        if (onAircraft) onAircraft(a);
    }
}

// Works in layers: the small dots of the far airports first, then the curves with their aircraft,
// and last the large dot of the queried airport, so that no line crosses it.
void FMapRoute::plotRouteFlightPath(GraphicsContext& ctx, map::MapView& map, const QColor& color) {
    ScreenState& screens = screenState();
    if (flights_.isEmpty()) {
        networkIndicatorOff();
        return;
    }
    const map::CoordinateRegion r = map.region();
    const auto band = routes::dotSizes(float(r.span.latitudeDelta), float(r.span.longitudeDelta));
    ctx.setLineDash(0, {});
    QRectF large, small;
    QRectF firstLarge;
    bool first = true;
    for (const auto& f : flights_) {
        if (!f || !f->sLocation || !f->eLocation) continue;
        const bool arrivals = screens.deparatureType != 0;
        const GeoLocation& queried = arrivals ? *f->eLocation : *f->sLocation;
        const GeoLocation& other = arrivals ? *f->sLocation : *f->eLocation;
        // dotSizes may give no sizes for the region's span; the rectangles then keep their empty
        // initial value.
        if (band) {
            large = dotRect(map.convertCoordinate(coordinateOf(queried)), band->large);
            small = dotRect(map.convertCoordinate(coordinateOf(other)), band->small);
        }
        // One large dot is enough, as the flights of an airport query share the queried airport.
        // It comes from the first flight with both airports known.
        if (first) firstLarge = large;
        first = false;
        setDotColours(ctx, map);
        ctx.fillEllipse(small);
        ctx.strokeEllipse(small);
    }
    for (const auto& f : flights_) {
        if (!f || !f->sLocation || !f->eLocation) continue;
        const float p = float(f->flightPosition);
        // A date-line flight needs both modes, 1 and 2, because each call draws only one half of
        // it.
        if (f->isTimeStamp) {
            drawStartingPath(ctx, *f->sLocation, *f->eLocation, 1, map, color, f->isEnRoute, p,
                             f->airlineName, f->qzObj);
            drawStartingPath(ctx, *f->sLocation, *f->eLocation, 2, map, color, f->isEnRoute, p,
                             f->airlineName, f->qzObj);
        } else {
            drawStartingPath(ctx, *f->sLocation, *f->eLocation, 3, map, color, f->isEnRoute, p,
                             f->airlineName, f->qzObj);
        }
    }
    // Set after the loop and not in drawStartingPath. Setting it there would leave all but the
    // first aircraft without an annotation.
    screens.isAsded = true;
    // The last curve may have left a dash in force, which would break up the rim of the dot drawn
    // next.
    ctx.setLineDash(0, {});
    setDotColours(ctx, map);
    ctx.setStrokeColor(kRed);
    ctx.fillEllipse(firstLarge);
    ctx.strokeEllipse(firstLarge);
    networkIndicatorOff();
}

void FMapRoute::drawStartingPath(GraphicsContext& ctx, const GeoLocation& start,
                                 const GeoLocation& end, int isStarting, map::MapView& map,
                                 const QColor& color, bool enRoute, float position,
                                 const QString& airlineName,
                                 const std::shared_ptr<FlightObject>& flight) {
    ScreenState& screens = screenState();
    const routes::Curve path = curveFor(Variant::FMapRouteAirport, CurveKind::Path, map, start, end,
                                        halfForMode(isStarting));
    const map::CoordinateRegion r = map.region();
    // Line and icon sizes are looked up from the visible span, so they are worked out again on
    // each repaint as the zoom changes.
    const routes::LineSizes sizes =
        routes::lineSizes(float(r.span.latitudeDelta), float(r.span.longitudeDelta));
    ctx.setLineWidth(sizes.lineWidth);
    ctx.setStrokeColor(color);
    strokeCurve(ctx, path, true, position, false);
    // The curve is drawn for each flight, but only one in the air gets an aircraft and an
    // annotation.
    if (!enRoute || path.degenerate) return;
    const QPointF at =
        toPointF(routes::curvePoint(path.p0, path.control, path.p2, double(position)));
    drawIcon(ctx, at, sizes.aircraft, routes::headingDegrees(path.p0, path.p2));
    if (!screens.isAsded) {
        auto a = annotationAt(map, at);
        a->flightObj = flight;
        // airlineName serves only as a check that a name is present; the text comes from the
        // flight object, so "AB" and "12" there give "AB 12".
        if (!airlineName.isNull() && flight)
            a->airLineNmae = joinLabel(flight->AirlineName, flight->FlightNumber);
        // Each new annotation replaces the previous one here, so after the first paint this is the
        // last aircraft drawn, while the list below holds them all.
        screens.selectedFlightAnotation = a;
        screens.allFlightAnnotations.append(a);
    }
}

// ---- ByFlightMapRoute ------------------------------------------------------------------------

ByFlightMapRoute::ByFlightMapRoute(const QList<std::shared_ptr<FlightPathObject>>& legs,
                                   const QRectF& frame)
    : RouteView(frame), legs_(legs) {
    QList<map::Coordinate> coords;
    for (const auto& f : legs_) {
        if (f && f->sLocation) coords.append(coordinateOf(*f->sLocation));
        if (f && f->eLocation) coords.append(coordinateOf(*f->eLocation));
    }
    ScreenState& screens = screenState();
    region_ = screens.timeStamp ? routes::fitRegionAcrossDateLine(coords, screens.showSource)
                                : routes::fitRegion(coords);
}

void ByFlightMapRoute::drawRect(GraphicsContext& ctx, map::MapView& map) {
    // This view draws only while the query state is 0; otherwise it leaves the map as it is.
    if (AppDelegateState::shared().StatusQuery != 0) return;
    plotRouteFlightPath(ctx, map, getLineColor());
}

void ByFlightMapRoute::plotRouteFlightPath(GraphicsContext& ctx, map::MapView& map,
                                           const QColor& color) {
    ScreenState& screens = screenState();
    if (!legs_.isEmpty()) {
        const map::CoordinateRegion r = map.region();
        const auto band =
            routes::dotSizes(float(r.span.latitudeDelta), float(r.span.longitudeDelta));
        ctx.setLineDash(0, {});
        QRectF large, small, firstLarge;
        bool first = true;
        for (const auto& f : legs_) {
            if (!f || !f->sLocation || !f->eLocation) continue;
            if (band) {
                large = dotRect(map.convertCoordinate(coordinateOf(*f->sLocation)), band->large);
                small = dotRect(map.convertCoordinate(coordinateOf(*f->eLocation)), band->small);
            }
            // Only the first drawable leg keeps its departure as the large dot. Where legs
            // connect, a later departure is the arrival of the leg before and has its small dot
            // already.
            if (first) firstLarge = large;
            first = false;
            setDotColours(ctx, map);
            ctx.setLineWidth(1);
            ctx.fillEllipse(small);
            ctx.strokeEllipse(small);
        }
        for (const auto& f : legs_) {
            if (!f || !f->sLocation || !f->eLocation) continue;
            if (f->isTimeStamp) {
                drawStartingPath(ctx, *f->sLocation, *f->eLocation, 1, map, color, f->airlineName,
                                 f->qzObj);
                drawStartingPath(ctx, *f->sLocation, *f->eLocation, 2, map, color, f->airlineName,
                                 f->qzObj);
            } else {
                drawStartingPath(ctx, *f->sLocation, *f->eLocation, 3, map, color, f->airlineName,
                                 f->qzObj);
            }
        }
        // Raised only once all legs are drawn, so that each leg gets its label during the first
        // paint.
        screens.isAsded = true;
        ctx.setLineDash(0, {});
        setDotColours(ctx, map);
        ctx.setStrokeColor(kRed);
        ctx.fillEllipse(firstLarge);
        ctx.strokeEllipse(firstLarge);
    }
    networkIndicatorOff();
}

void ByFlightMapRoute::drawStartingPath(GraphicsContext& ctx, const GeoLocation& start,
                                        const GeoLocation& end, int isStarting, map::MapView& map,
                                        const QColor& color, const QString& airlineName,
                                        const std::shared_ptr<FlightObject>& flight) {
    ScreenState& screens = screenState();
    const Half half = halfForMode(isStarting);
    const routes::Curve path =
        curveFor(Variant::ByFlightMapRoute, CurveKind::Path, map, start, end, half);
    const routes::Curve shadow =
        curveFor(Variant::ByFlightMapRoute, CurveKind::Shadow, map, start, end, half);
    const map::CoordinateRegion r = map.region();
    const float width = routes::lineSizes(float(r.span.latitudeDelta), float(r.span.longitudeDelta))
                            .byFlightLineWidth;
    ctx.setLineWidth(width);
    ctx.setStrokeColor(kShadow);
    // With no split the position is ignored and the curve is one solid stroke, so the 0 passed
    // here has no effect.
    strokeCurve(ctx, shadow, false, 0, false);
    ctx.setStrokeColor(color);
    strokeCurve(ctx, path, false, 0, false);
    // Tested after the strokes because the lines must be redrawn on each repaint, while the label
    // is added to the map just once.
    if (screens.isAsded || path.degenerate) return;
    // The label at the middle of the path curve.
    auto a = annotationAt(map, toPointF(routes::curvePoint(path.p0, path.control, path.p2, 0.5)));
    a->flightObj = flight;
    if (flight) {
        // As in FMapRoute, the name passed in is only tested for presence, but here the label is
        // built from the airline's code.
        if (!airlineName.isNull())
            a->airLineNmae = joinLabel(flight->AirlineCode, flight->FlightNumber);
        a->sAirportCode = flight->AirportCode;
        a->dAirportCode = flight->DAirportCode;
    }
    // Goes straight to the map, unlike FMapRoute's annotations, which are collected in
    // ScreenState.
    map.addAnnotation(a);
}

// ---- FlightMapRoute ------------------------------------------------------------------------

FlightMapRoute::FlightMapRoute(const GeoLocation& departure, const GeoLocation& arrival,
                               const QRectF& frame)
    : RouteView(frame), points_{departure, arrival} {
    ScreenState& screens = screenState();
    const QList<map::Coordinate> coords{coordinateOf(departure), coordinateOf(arrival)};
    region_ = screens.timeStamp ? routes::fitRegionAcrossDateLine(coords, screens.showSource)
                                : routes::fitRegion(coords);
}

void FlightMapRoute::drawRect(GraphicsContext& ctx, map::MapView& map) {
    auto& app = AppDelegateState::shared();
    ScreenState& screens = screenState();
    if (app.StatusQuery != 1) return;
    const QColor color = getLineColor();
    plotRoute(ctx, map, color, true);
    // The second pass draws the other half of a date-line route; both passes place the aircraft on
    // their own half of the curve.
    if (screens.timeStamp) plotRoute(ctx, map, color, false);
}

void FlightMapRoute::plotRoute(GraphicsContext& ctx, map::MapView& map, const QColor& color,
                               bool withValue) {
    ScreenState& screens = screenState();
    // Written to the shared state on each call, even when the next line returns. The aircraft
    // below use their own entries' positions, but FMapRoute::plotRoute reads this same field.
    screens.flightPosition = 0.5;
    if (points_.size() < 2) return;
    const Half half = screens.timeStamp ? (withValue ? Half::First : Half::Second) : Half::None;
    const routes::Curve path =
        curveFor(Variant::FlightMapRoute, CurveKind::Path, map, points_[0], points_[1], half);
    const routes::Curve shadow =
        curveFor(Variant::FlightMapRoute, CurveKind::Shadow, map, points_[0], points_[1], half);

    ctx.setFillColor(selectMapStyle() == 1 ? kRed : kWhite);
    ctx.fillEllipse(dotRect(toPointF(path.p0), 12));
    ctx.fillEllipse(dotRect(toPointF(path.p2), 12));

    ctx.setStrokeColor(kShadow);
    ctx.setLineWidth(4);
    strokeCurve(ctx, shadow, false, 0, false);
    ctx.setStrokeColor(color);
    ctx.setLineWidth(4);
    strokeCurve(ctx, path, false, 0, true);

    // Computed once, since all the aircraft share the same route and so the same heading.
    const float heading = routes::headingDegrees(path.p0, path.p2);
    const auto entries = screens.allFlightPositions;
    if (!path.degenerate) {
        for (const auto& entry : entries) {
            if (!entry) continue;
            // One curve carries many aircraft: entries at 0.25 and 0.75 are placed at those two
            // positions on it.
            const QPointF at =
                toPointF(routes::curvePoint(path.p0, path.control, path.p2, entry->flightPosition));
            drawIcon(ctx, at, 30, heading);
            // The icon is painted on each repaint, but only the first one goes on to make an
            // annotation.
            if (screens.isAsded) continue;
            auto a = annotationAt(map, at);
            a->flightObj = entry->qzObj;
            if (!entry->airlineName.isNull())
                a->airLineNmae = joinLabel(entry->airlineName,
                                           entry->qzObj ? entry->qzObj->FlightNumber : QString());
            map.addAnnotation(a);
        }
    }
    // Left unset while there are no entries, so flights that arrive after the first paint still
    // get their annotations.
    if (!entries.isEmpty()) screens.isAsded = true;
    networkIndicatorOff();
}

// ---- TripsMapRoute ------------------------------------------------------------------------

TripsMapRoute::TripsMapRoute(const QList<std::shared_ptr<FlightPathObject>>& flights,
                             const QRectF& frame)
    : TappableRouteView(frame), flights_(flights) {}

// Reads the flights of the route passed in but stores the region in this object, so the two are
// normally the same view.
void TripsMapRoute::setRegion(map::MapView& map, const TripsMapRoute& route) {
    QList<map::Coordinate> coords;
    for (const auto& f : route.flights_) {
        if (f && f->sLocation) coords.append(coordinateOf(*f->sLocation));
        if (f && f->eLocation) coords.append(coordinateOf(*f->eLocation));
    }
    // With no known airport both the map and region_ stay as they were.
    if (coords.isEmpty()) return;
    ScreenState& screens = screenState();
    region_ = screens.timeStamp ? routes::fitRegionAcrossDateLine(coords, screens.showSource)
                                : routes::fitRegion(coords);
    map.setRegion(region_, false);
}

void TripsMapRoute::mapRegionChanged(map::MapView& map) {
    ScreenState& screens = screenState();
    // The flag is shared by all route views, so the fixed area below is used only if no other view
    // has handled a region change before. paint() clips to that area until the next change.
    if (screens.FirsttimeLoaded) {
        lineFrame_ = QRectF(0, 0, map.width(), map.height());
    } else {
        // The first placement covers a fixed area whatever the map's size.
        screens.FirsttimeLoaded = true;
        lineFrame_ = QRectF(0, 0, 726, 700);
    }
    map.update();
}

void TripsMapRoute::drawRect(GraphicsContext& ctx, map::MapView& map) {
    plotRouteFlightPath(ctx, map, getLineColor());
}

void TripsMapRoute::plotRouteFlightPath(GraphicsContext& ctx, map::MapView& map,
                                        const QColor& color) {
    ScreenState& screens = screenState();
    if (!flights_.isEmpty()) {
        const map::CoordinateRegion r = map.region();
        const auto band =
            routes::dotSizes(float(r.span.latitudeDelta), float(r.span.longitudeDelta));
        ctx.setLineDash(0, {});
        QRectF large, small;
        for (const auto& f : flights_) {
            if (!f || !f->sLocation || !f->eLocation) continue;
            if (band) {
                large = dotRect(map.convertCoordinate(coordinateOf(*f->sLocation)), band->large);
                small = dotRect(map.convertCoordinate(coordinateOf(*f->eLocation)), band->small);
            }
            // Unlike the other views, both dots are drawn for each flight here, so the dots of
            // later flights cover those of earlier ones where they meet.
            setDotColours(ctx, map);
            ctx.setLineWidth(1);
            ctx.fillEllipse(large);
            ctx.strokeEllipse(large);
            ctx.fillEllipse(small);
            ctx.strokeEllipse(small);
        }
        // Dereferences both airports without a test, so callers must first leave out flights that
        // lack one, as the loop below does.
        auto drawLeg = [&](const FlightPathObject& f) {
            const float p = float(f.flightPosition);
            if (f.isTimeStamp) {
                drawStartingPath(ctx, *f.sLocation, *f.eLocation, 1, map, color, f.isEnRoute, p,
                                 f.airlineName, f);
                drawStartingPath(ctx, *f.sLocation, *f.eLocation, 2, map, color, f.isEnRoute, p,
                                 f.airlineName, f);
            } else {
                drawStartingPath(ctx, *f.sLocation, *f.eLocation, 3, map, color, f.isEnRoute, p,
                                 f.airlineName, f);
            }
        };
        // Older flights first, so that current and coming ones lie on top.
        QList<std::shared_ptr<FlightPathObject>> later;
        for (const auto& f : flights_) {
            if (!f || !f->sLocation || !f->eLocation) continue;
            if (f->isOlderFlight)
                drawLeg(*f);
            else
                later.append(f);
        }
        // Both groups keep the order of flights_; only the older flights are moved ahead of the
        // rest.
        for (const auto& f : later) drawLeg(*f);
        // Raised after both groups, so that each flight in the air gets its annotation during the
        // first paint.
        screens.isAsded = true;
    }
    networkIndicatorOff();
}

void TripsMapRoute::drawStartingPath(GraphicsContext& ctx, const GeoLocation& start,
                                     const GeoLocation& end, int isStarting, map::MapView& map,
                                     const QColor& color, bool enRoute, float position,
                                     const QString& airlineName, const FlightPathObject& leg) {
    ScreenState& screens = screenState();
    const Half half = halfForMode(isStarting);
    const routes::Curve path =
        curveFor(Variant::TripsMapRoute, CurveKind::Path, map, start, end, half);
    const routes::Curve shadow =
        curveFor(Variant::TripsMapRoute, CurveKind::Shadow, map, start, end, half);
    const map::CoordinateRegion r = map.region();
    ctx.setLineWidth(
        routes::lineSizes(float(r.span.latitudeDelta), float(r.span.longitudeDelta)).lineWidth);
    ctx.setStrokeColor(kShadow);
    // Shadow and path are solid over their whole length here; the position serves only to place
    // the bubble.
    strokeCurve(ctx, shadow, false, 0, false);
    ctx.setStrokeColor(color);
    strokeCurve(ctx, path, false, 0, false);
    if (!enRoute || path.degenerate) return;

    const QPointF at =
        toPointF(routes::curvePoint(path.p0, path.control, path.p2, double(position)));
    // The bubble stands on the aircraft's position: at (200, 100) it fills 150 to 250 across and
    // 70 to 100 down, so the middle of its lower edge is on the point.
    ctx.drawImage(QRectF(at.x() - 50, at.y() - 30, 100, 30), turnedBubble(ctx.devicePixelRatio()));
    // Bold 10 throughout: a longer text wraps by words within its box.
    const double top = at.y() - 27;
    const QFont font = ui::systemFont(10, true);
    // Three columns side by side: with the position at 200 they run from 153 to 180.5, 180.5 to
    // 225.5 and 225.5 to 270.5. The last is aligned left, so its text starts next to the airline's
    // column.
    ctx.drawText(QRectF(at.x() - 47, top, 27.5, 30), leg.sAirportName, font, kWhite,
                 GraphicsContext::TextAlign::Center);
    ctx.drawText(QRectF(at.x() - 19.5, top, 45, 30), airlineName, font, Qt::black,
                 GraphicsContext::TextAlign::Center);
    ctx.drawText(QRectF(at.x() + 25.5, top, 45, 30), leg.dAirportName, font, kWhite,
                 GraphicsContext::TextAlign::Left);
    // The bubble is painted on each repaint, while the annotation that makes it findable is made
    // only the first time.
    if (screens.isAsded) return;
    auto a = annotationAt(map, at);
    a->airLineNmae = airlineName;
    // These two fields receive the same texts as the bubble, whereas ByFlightMapRoute fills them
    // from the flight's airport codes.
    a->sAirportCode = leg.sAirportName;
    a->dAirportCode = leg.dAirportName;
    a->tfObj = leg.tfObj;
    screens.allFlightAnnotations.append(a);
}

}  // namespace jl
