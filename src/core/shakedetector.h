#pragma once

namespace jl {

// One accelerometer sample: the acceleration along each axis in g.
struct Acceleration {
    double x = 0;
    double y = 0;
    double z = 0;
};

// Shake-to-clear: a low-pass filter per axis takes out the device's steady
// orientation (gravity, a tilt); what is left is the quick movement. A sample
// whose quick part is at least 3.3 g long counts as a shake, at most one per
// half second.
class ShakeDetector {
public:
    static constexpr double kFilterFactor = 0.1;
    static constexpr double kThreshold = 3.3;    // g
    static constexpr double kMinInterval = 0.5;  // seconds between two shakes

    // Feeds one sample taken at `now` (absolute seconds); answers whether it is
    // an accepted shake.
    bool accelerate(const Acceleration& a, double now);

    // The low-passed acceleration and the time of the last accepted shake.
    double lowX() const { return lowX_; }
    double lowY() const { return lowY_; }
    double lowZ() const { return lowZ_; }
    double lastShake() const { return lastShake_; }
    // Length of the quick part of the last sample.
    double lastMagnitude() const { return lastMagnitude_; }

private:
    double lowX_ = 0;
    double lowY_ = 0;
    double lowZ_ = 0;
    double lastShake_ = 0;
    double lastMagnitude_ = 0;
};

}  // namespace jl
