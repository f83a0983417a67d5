#pragma once
#include <QPointF>

class QPainter;

namespace jl::map {

class MapView;

// Custom drawing over the whole map, between the overlays and the annotation
// views, in the map's own coordinates. The map paints its layers in add order on
// every repaint (every pan and zoom), so a layer always lines up with the map.
class MapLayer {
public:
    virtual ~MapLayer() = default;
    virtual void paint(QPainter& painter, MapView& map) = 0;
    // A click that hit no annotation view, at a point of the map (topmost layer
    // first). Answers whether the layer took it.
    virtual bool tapped(MapView& map, const QPointF& point) { return false; }
};

}  // namespace jl::map
