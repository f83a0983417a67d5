/*
 * Wraps the compiled outline tables as two shared detail levels and picks one by zoom.
 */
#include "landdata.h"

namespace jl::map {

namespace {

LandData::Level levelOf(const LandTable& t) {
    return {t.points, std::span(t.land, t.landCount), std::span(t.borders, t.borderCount)};
}

}  // namespace

LandData::LandData() : coarse_(levelOf(kLandCoarse)), fine_(levelOf(kLandFine)) {
    // Without fine shapes the coarse level serves every zoom.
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
