#pragma once
#include <QPointF>
#include <span>

#include "landtables.h"

namespace jl::map {

// The land and country outlines the map draws, projected onto the unit world (see
// geo.h) when the application is built. Two levels of detail: a coarse one for
// views of large parts of the world and a finer one closer in. The levels are
// views of the compiled tables: nothing is copied or made when the map first
// draws.
class LandData {
public:
    using Shape = LandTableShape;  // its points are the level's from `first` on
    struct Level {
        const QPointF* points = nullptr;  // unit-world points of every shape
        std::span<const Shape> land;      // closed rings, odd-even filled
        std::span<const Shape> borders;   // open lines between countries
        const QPointF* pointsOf(const Shape& s) const { return points + s.first; }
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
