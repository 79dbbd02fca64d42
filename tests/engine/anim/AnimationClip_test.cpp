/*
 * Samples animation channels built by hand and compares the results with values worked out on
 * paper. The scalar cases cover step, linear and cubic interpolation, including times outside the
 * keys, where the end values hold. The rotation test checks the arc and the unit length, and the
 * last test the duration of a clip.
 */
#include "engine/anim/AnimationClip.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>

using namespace engine;

namespace {

using Channel = AnimationClip::Channel;

// sample() writes into a span whose length is the channel's component count, here a single float.
float sampleScalar(const Channel& channel, float time) {
    float value = 0.0f;
    channel.sample(time, std::span(&value, 1));
    return value;
}

// Step and linear channels take one value per time, whereas cubic ones take three, so two times
// need six values.
Channel scalar(AnimationInterpolation interpolation, std::vector<float> times, std::vector<float> values) {
    Channel c;
    c.path = AnimationPath::BlendShapeWeights;
    c.interpolation = interpolation;
    c.components = 1;
    c.times = std::move(times);
    c.values = std::move(values);
    return c;
}

struct Sample {
    float time;
    float expected;
};

TEST(AnimationClip, EachInterpolationAtKnownTimes) {
    const Channel step = scalar(AnimationInterpolation::Step, {1, 2, 4}, {10, 20, 40});
    const Channel linear = scalar(AnimationInterpolation::Linear, {1, 2, 4}, {10, 20, 40});
    // Cubic keys (in-tangent, value, out-tangent): from 0 to 1 over 2 s with slopes 0 then 1 per second.
    const Channel cubic = scalar(AnimationInterpolation::CubicSpline, {0, 2}, {9, 0, 0, 1, 1, 9});
    const struct {
        const char* name;
        const Channel& channel;
        std::vector<Sample> samples;
    } cases[] = {
        {"step", step, {{0, 10}, {1, 10}, {1.99f, 10}, {2, 20}, {3.5f, 20}, {4, 40}, {9, 40}}},
        {"linear", linear, {{0, 10}, {1.5f, 15}, {2, 20}, {3, 30}, {4, 40}, {9, 40}}},
        // h(t) = (-2t³ + 3t²)·1 + (t³ - t²)·2·1 at s = t·2: t = 0.5 → 0.5 - 0.25 = 0.25.
        {"cubic", cubic, {{-1, 0}, {0, 0}, {1, 0.25f}, {2, 1}, {3, 1}}},
    };
    for (const auto& c : cases) {
        for (const Sample& s : c.samples) {
            EXPECT_NEAR(sampleScalar(c.channel, s.time), s.expected, 1e-5f) << c.name << " at " << s.time;
        }
    }
}

TEST(AnimationClip, RotationsTakeTheArcAndComeOutNormalised) {
    const float h = std::sqrt(0.5f);
    Channel rotation;
    rotation.path = AnimationPath::Rotation;
    rotation.components = 4;
    rotation.times = {0, 1};
    rotation.values = {0, 0, 0, 1, 0, h, 0, h}; // identity, then 90 degrees about y
    std::array<float, 4> q{};
    rotation.sample(0.5f, q);
    // A quaternion holds half the angle: 45 degrees about y is sin and cos of 22.5 degrees, about
    // 0.3827 and 0.9239.
    const float s = std::sin(glm::radians(22.5f));
    const float c = std::cos(glm::radians(22.5f));
    EXPECT_NEAR(q[1], s, 1e-5f)
        << "45 degrees about y halfway (a straight mix would give 0.3827 too, but unnormalised)";
    EXPECT_NEAR(q[3], c, 1e-5f);

    rotation.interpolation = AnimationInterpolation::CubicSpline;
    // Each key holds in-tangent, value and out-tangent of four numbers each. The tangents are zero
    // and the values have length 2, so halfway the raw mix is (0, 0.707, 0, 1.707) with length
    // 1.85, and only normalising brings it to 1.
    rotation.values = {0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2 * h, 0, 2 * h, 0, 0, 0, 0};
    rotation.sample(0.5f, q);
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-5f);
    EXPECT_GT(q[1], 0.0f);
}

TEST(AnimationClip, DurationIsTheLastKeyOfAnyChannel) {
    AnimationClip clip;
    EXPECT_EQ(clip.duration(), 0.0f);
    clip.channels.push_back(scalar(AnimationInterpolation::Linear, {0, 1.5f}, {0, 1}));
    clip.channels.push_back(scalar(AnimationInterpolation::Step, {0.5f, 2.5f}, {0, 1}));
    // The longest channel decides. Its first key is at 0.5, which shows that the duration is the
    // time of the last key and not the 2.0 between first and last.
    EXPECT_FLOAT_EQ(clip.duration(), 2.5f);
}

} // namespace
