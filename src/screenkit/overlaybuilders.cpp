/*
 * Turns each flight in _points into map overlays and, where the split gives an aircraft index, an
 * annotation in EnrouteFlights. drawPolyLines first fits the region, then passes each flight
 * through drawFlight and drawPath to draw, which projects the airports to screen points, samples
 * the curve, converts the samples back to map points and splits them into flown and remaining
 * lines. Finished lines go through add, the one place that applies the draw-once gate;
 * gateClosing_ carries draw's verdict back to drawPath, which then sets isDrawn.
 */
#include "overlaybuilders.h"

#include <array>

#include "core/appstate.h"

namespace jl {

using routes::CurveKind;
using routes::Half;
using routes::ScreenPoint;

// Absent means null, not empty: a null first text with "12" gives "12", while an empty first text
// gives " 12" with a leading space.
QString joinLabel(const QString& a, const QString& b) {
    if (a.isNull()) return b.isNull() ? QString() : b;
    if (b.isNull()) return a;
    return a + QLatin1Char(' ') + b;
}

bool ByRouteMapOverlay::gated() const { return AppDelegateState::shared().StatusQuery == 1; }

float MapOverlayBuilder::getSlopeFromStartLocation(const GeoLocation& s,
                                                   const GeoLocation& e) const {
    const double km = kilometres(s, e);
    return variant_ == routes::Variant::ByAirportMapOverlay
               ? routes::bendDivisor(km, routes::BendColumn::RoutePath)
               : routes::bendDivisor(km, routes::BendColumn::OverlayPath);
}

float MapOverlayBuilder::getShadowSlopeFromStartLocation(const GeoLocation& s,
                                                         const GeoLocation& e) const {
    return routes::bendDivisor(kilometres(s, e), routes::BendColumn::OverlayShadow);
}

std::optional<map::CoordinateRegion> MapOverlayBuilder::fittedRegion() const {
    QList<map::Coordinate> coords;
    for (const auto& f : _points) {
        // A flight with only one known airport adds neither end, matching draw, which leaves such
        // a flight off the map.
        if (!f || !f->sLocation || !f->eLocation) continue;
        coords.append(coordinateOf(*f->sLocation));
        coords.append(coordinateOf(*f->eLocation));
    }
    if (coords.isEmpty()) return std::nullopt;
    return routes::fitRegion(coords);
}

void MapOverlayBuilder::setRegion() {
    if (!map_) return;
    if (const auto region = fittedRegion()) map_->setRegion(*region, animatesRegion());
}

void MapOverlayBuilder::drawPolyLines() {
    setRegion();
    // Iterating over a copy keeps the loop valid if _points changes while the flights are drawn.
    const auto flights = _points;
    for (const auto& f : flights)
        if (f) drawFlight(*f);
}

void MapOverlayBuilder::drawFlight(const FlightPathObject& f) {
    if (f.isTimeStamp) {
        drawPath(f, QStringLiteral("left"));
        drawPath(f, QStringLiteral("right"));
    } else {
        drawPath(f);
    }
}

void MapOverlayBuilder::drawPath(const FlightPathObject& flight) {
    gateClosing_ = false;
    draw(flight, Half::None);
    // isDrawn is set only after draw returns. Setting it inside draw would make add refuse the
    // remaining lines of the same flight.
    if (gateClosing_ && gated()) isDrawn = true;
    gateClosing_ = false;
}

// Call "left" before "right": the left half clears gateClosing_, either half may set it, and the
// right half acts on the result.
void MapOverlayBuilder::drawPath(const FlightPathObject& flight, const QString& side) {
    const bool right = side == QLatin1String("right");
    // The gate closes only once both halves of the flight are on the map.
    if (!right) gateClosing_ = false;
    draw(flight, right ? Half::Second : Half::First);
    if (right) {
        if (gateClosing_ && gated()) isDrawn = true;
        gateClosing_ = false;
    }
}

QString MapOverlayBuilder::aircraftLabel(const FlightPathObject& flight) {
    return joinLabel(flight.airlineName, flight.qzObj ? flight.qzObj->FlightNumber : QString());
}

void MapOverlayBuilder::add(const std::shared_ptr<CustomLineView>& line) {
    if (!line) return;
    // A closed gate drops only the lines. draw still runs for later flights and still collects
    // their aircraft, so every flight on the shared route can show its position.
    if (gated() && isDrawn) return;
    map_->insertOverlay(line, before_);
    if (added_) added_->append(line);
}

void MapOverlayBuilder::draw(const FlightPathObject& flight, Half half) {
    if (!map_ || !flight.sLocation || !flight.eLocation) return;
    const GeoLocation& s = *flight.sLocation;
    const GeoLocation& e = *flight.eLocation;
    // The map's origin in the view's coordinates, found once for all the samples.
    const QPointF shift = view_ && view_ != map_
                              ? QPointF(view_->mapFromGlobal(map_->mapToGlobal(QPoint(0, 0))))
                              : QPointF();
    const ScreenPoint p0 = toScreen(map_->convertCoordinate(coordinateOf(s)) + shift);
    const ScreenPoint p2 = toScreen(map_->convertCoordinate(coordinateOf(e)) + shift);
    float world = 0;
    if (half != Half::None)
        world = float(map_->convertCoordinate({0, 180}).x()) -
                float(map_->convertCoordinate({0, -180}).x());
    const double km = kilometres(s, e);
    const float p = float(flight.flightPosition);
    const bool shadow = routes::hasShadow(variant_);

    struct Lists {
        routes::Curve curve;
        std::array<map::MapPoint, routes::kSampleCount> points;
        routes::OverlaySplit split;
        std::shared_ptr<CustomLineView> flown, remaining;
    };
    auto build = [&](CurveKind kind) {
        Lists l;
        l.curve = routes::makeCurve(variant_, kind, p0, p2, km, half, world);
        // The samples are in the view's coordinates, so the shift added to the end points is taken
        // off again before the map converts them.
        for (int i = 0; i < routes::kSampleCount; ++i)
            l.points[i] =
                map_->mapPointForPoint(QPointF(l.curve.samples[i].x, l.curve.samples[i].y) - shift);
        auto stored = [&](int i) {
            if (half == Half::None) return true;
            // Strictly inside the world: longitude between -180 and 180.
            return l.points[i].x > 0.0 && l.points[i].x < map::kWorldSize;
        };
        l.split = routes::splitForOverlay(p, stored);
        auto line = [&](const std::vector<int>& idx,
                        bool dashed) -> std::shared_ptr<CustomLineView> {
            // No samples on this side of the position means no line; add and the assignments below
            // accept the null pointer.
            if (idx.empty()) return nullptr;
            std::vector<map::MapPoint> pts;
            pts.reserve(idx.size());
            for (int i : idx) pts.push_back(l.points[i]);
            auto lv = CustomLineView::polylineWithPoints(pts.data(), int(pts.size()));
            lv->isDashPattern = dashed;
            lv->isShadow = kind == CurveKind::Shadow;
            return lv;
        };
        l.flown = line(l.split.flown, false);
        l.remaining = line(l.split.remaining, true);
        return l;
    };

    Lists path = build(CurveKind::Path);
    Lists shade;
    if (shadow) shade = build(CurveKind::Shadow);

    // The aircraft, one sample before the position, on the path curve.
    if (path.split.aircraft >= 0 && !path.curve.degenerate) {
        auto a = std::make_shared<FlightAnotation>();
        const routes::ScreenPoint& sample = path.curve.samples[path.split.aircraft];
        a->setCoordinate(map_->convertPoint(QPointF(sample.x, sample.y) - shift));
        a->flightObj = flight.qzObj;
        if (shadow) a->tfObj = flight.tfObj;
        a->airLineNmae = aircraftLabel(flight);
        a->rotate = getFlightPositionInMap(path.curve.p0, path.curve.p2);
        EnrouteFlights.append(a);
    }

    // The flown line is assigned last, so it wins when both exist; a flight without a flown part
    // leaves the remaining line here.
    if (path.remaining) polyLine = path.remaining;
    if (path.flown) polyLine = path.flown;
    if (shade.remaining) shadowpolyLine = shade.remaining;
    if (shade.flown) shadowpolyLine = shade.flown;

    if (!shadow) {
        add(path.remaining);
        add(path.flown);
        return;
    }
    // Lines are added from the bottom up. A whole flight puts each shadow just before its own
    // path, while a half adds both shadows before either path.
    if (half == Half::None) {
        add(shade.remaining);
        add(path.remaining);
        add(shade.flown);
        add(path.flown);
        // For a whole flight the gate closes only when neither curve has a flown part, so flights
        // with a flown part leave it open for the next one.
        if (!shade.flown && !path.flown) gateClosing_ = true;
    } else {
        add(shade.remaining);
        add(shade.flown);
        add(path.remaining);
        add(path.flown);
        if (!shade.flown || !path.flown) gateClosing_ = true;
    }
}

}  // namespace jl
