#pragma once
#include <QPointF>
#include <cstddef>
#include <cstdint>

namespace jl::map {

// One ring or line of the outline tables: its points and the rectangle around them.
struct LandTableShape {
    std::uint32_t first, count;  // into the level's points
    double left, top, right, bottom;
};

// The outlines of one level of detail in unit-world points, made from
// resources/maps at build time (tools/refdata/landtables.cpp) and compiled in as
// constant data: nothing is read or computed when the map first draws.
struct LandTable {
    const QPointF* points;
    const LandTableShape* land;
    std::size_t landCount;
    const LandTableShape* borders;
    std::size_t borderCount;
};

extern const LandTable kLandCoarse, kLandFine;

}  // namespace jl::map
