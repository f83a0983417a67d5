#include "landdata.h"

#include "landtables.h"

namespace jl::map {

namespace {

std::vector<LandData::Shape> shapesOf(const QPointF* points, const LandTableShape* list,
                                      std::size_t count) {
    std::vector<LandData::Shape> shapes;
    shapes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const LandTableShape& s = list[i];
        shapes.push_back({points + s.first, qsizetype(s.count),
                          QRectF(QPointF(s.left, s.top), QPointF(s.right, s.bottom))});
    }
    return shapes;
}

LandData::Level levelOf(const LandTable& t) {
    return {shapesOf(t.points, t.land, t.landCount), shapesOf(t.points, t.borders, t.borderCount)};
}

}  // namespace

LandData::LandData() : coarse_(levelOf(kLandCoarse)), fine_(levelOf(kLandFine)) {
    if (fine_.land.empty()) fine_ = coarse_;
}

const LandData& LandData::shared() {
    static const LandData data;
    return data;
}

const LandData::Level& LandData::levelFor(double worldWidth) const {
    return worldWidth < 6000 ? coarse_ : fine_;
}

}  // namespace jl::map
