#pragma once
#include <QPointF>
#include <QRectF>
#include <vector>

namespace jl::map {

// The land and country outlines the map draws, projected onto the unit world (see
// geo.h) when the application is built. Two levels of detail: a coarse one for
// views of large parts of the world and a finer one closer in.
class LandData {
public:
    struct Shape {
        const QPointF* points;  // unit-world points, `count` of them
        qsizetype count;
        QRectF bounds;
    };
    struct Level {
        std::vector<Shape> land;     // closed rings, odd-even filled
        std::vector<Shape> borders;  // open lines between countries
    };

    static const LandData& shared();
    // The level to draw when the world is `worldWidth` points wide.
    const Level& levelFor(double worldWidth) const;
    bool isEmpty() const { return coarse_.land.empty(); }

private:
    LandData();
    Level coarse_, fine_;
};

}  // namespace jl::map
