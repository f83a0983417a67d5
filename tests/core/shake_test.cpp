#include <gtest/gtest.h>

#include "core/shakedetector.h"
#include "platform/system/accelerometer.h"

using namespace jl;

namespace {

constexpr double kStart = 1.0e9;  // absolute seconds, as the clock gives them
constexpr double kStep = 0.04;

// Feeds the device lying face up for `seconds`; answers the shakes seen.
int rest(ShakeDetector& d, double& t, double seconds) {
    int shakes = 0;
    for (double end = t + seconds; t < end; t += kStep) shakes += d.accelerate({0, 0, -1}, t);
    return shakes;
}

}  // namespace

TEST(ShakeDetector, ShakesHalfASecondApartCountOnce) {
    ShakeDetector d;
    double t = kStart;
    EXPECT_EQ(rest(d, t, 2.0), 0);
    const double first = t;
    EXPECT_TRUE(d.accelerate({4.5, 0, -1}, first));
    EXPECT_DOUBLE_EQ(d.lastShake(), first);
    // A second strong shake 0.3 s later is not a new one.
    EXPECT_FALSE(d.accelerate({-4.5, 0, -1}, first + 0.3));
    EXPECT_GE(d.lastMagnitude(), ShakeDetector::kThreshold);
    EXPECT_DOUBLE_EQ(d.lastShake(), first);
    // A third, 0.6 s after the first, is.
    EXPECT_TRUE(d.accelerate({4.5, 0, -1}, first + 0.6));
    EXPECT_DOUBLE_EQ(d.lastShake(), first + 0.6);
    // Exactly half a second later is still too soon.
    EXPECT_FALSE(d.accelerate({-4.5, 0, -1}, first + 1.1));
}

TEST(ShakeDetector, FilterFollowsTheGivenFormula) {
    ShakeDetector d;
    d.accelerate({1.0, -2.0, 0.5}, kStart);
    EXPECT_DOUBLE_EQ(d.lowX(), 0.1);
    EXPECT_DOUBLE_EQ(d.lowY(), -0.2);
    EXPECT_DOUBLE_EQ(d.lowZ(), 0.05);
    d.accelerate({3.0, 0, 0}, kStart + kStep);
    EXPECT_DOUBLE_EQ(d.lowX(), 0.1 * 3.0 + 0.9 * 0.1);
    // The high part uses the updated low value: 3 - 0.39, -(-0.18), -0.045.
    const double hx = 3.0 - 0.39, hy = 0.18, hz = -0.045;
    EXPECT_NEAR(d.lastMagnitude(), std::sqrt(hx * hx + hy * hy + hz * hz), 1e-12);
}

TEST(ShakeDetector, JustBelowTheThresholdIsNoShake) {
    // From a settled state, a jump of a along x leaves a high part of 0.9 a.
    ShakeDetector d;
    double t = kStart;
    rest(d, t, 5.0);
    EXPECT_FALSE(d.accelerate({3.6, 0, -1}, t));  // 3.24 g
    EXPECT_LT(d.lastMagnitude(), ShakeDetector::kThreshold);
}

TEST(ShakeDetector, SteadyTiltNeverShakes) {
    ShakeDetector d;
    double t = kStart;
    int shakes = 0;
    for (int i = 0; i < 500; ++i, t += kStep) shakes += d.accelerate({0.7, 0.1, -0.7}, t);
    EXPECT_EQ(shakes, 0);
    // The low-passed value has followed the tilt; nothing quick is left.
    EXPECT_NEAR(d.lowX(), 0.7, 1e-9);
    EXPECT_NEAR(d.lowZ(), -0.7, 1e-9);
    EXPECT_LT(d.lastMagnitude(), 1e-9);
}

TEST(ShakeDetector, ThePlayedShakeIsOneShake) {
    ShakeDetector d;
    double t = kStart;
    rest(d, t, 2.0);
    int shakes = 0;
    for (const AccelerometerSample& s : Accelerometer::shakeSamples()) {
        shakes += d.accelerate({s.x, s.y, s.z}, t);
        t += kStep;
    }
    EXPECT_EQ(shakes, 1);
    // Also right after start-up, before the filter has settled.
    ShakeDetector fresh;
    shakes = 0;
    t = kStart;
    for (const AccelerometerSample& s : Accelerometer::shakeSamples()) {
        shakes += fresh.accelerate({s.x, s.y, s.z}, t);
        t += kStep;
    }
    EXPECT_EQ(shakes, 1);
}
