#include "shakedetector.h"

#include <cmath>

namespace jl {

bool ShakeDetector::accelerate(const Acceleration& a, double now) {
    // Each stored low value is updated first; the high part uses the new one.
    lowX_ = kFilterFactor * a.x + 0.9 * lowX_;
    lowY_ = kFilterFactor * a.y + 0.9 * lowY_;
    lowZ_ = kFilterFactor * a.z + 0.9 * lowZ_;
    const double hx = a.x - lowX_;
    const double hy = a.y - lowY_;
    const double hz = a.z - lowZ_;
    lastMagnitude_ = std::sqrt(hx * hx + hy * hy + hz * hz);
    if (lastMagnitude_ >= kThreshold && now > lastShake_ + kMinInterval) {
        lastShake_ = now;
        return true;
    }
    return false;
}

}  // namespace jl
