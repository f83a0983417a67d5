#pragma once
#include <QPointF>

#include "core/flightpathobject.h"
#include "core/routegeometry.h"
#include "platform/geo/geo.h"

namespace jl {

// A location as a map coordinate, a point as a curve's screen point, and the
// great-circle distance between two locations in kilometres.
inline map::Coordinate coordinateOf(const GeoLocation& g) { return {g.latitude, g.longitude}; }
inline routes::ScreenPoint toScreen(const QPointF& p) { return {float(p.x()), float(p.y())}; }
inline double kilometres(const GeoLocation& s, const GeoLocation& e) {
    return map::distanceMeters(coordinateOf(s), coordinateOf(e)) / 1000.0;
}

}  // namespace jl
