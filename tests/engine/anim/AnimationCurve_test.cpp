#include "engine/anim/AnimationCurve.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace engine {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

struct CurveCase {
    std::string name;
    std::vector<Keyframe> keys;
    float time;
    float expected;
};

// Expected values are worked out by hand from the segment formulas:
//  Hermite: h00 v0 + h10 d m0 + h01 v1 + h11 d m1 with d the segment duration.
//  Bézier: control values v0, v0 + w0 d m0, v1 - w1 d m1, v1 over times t0, t0 + w0 d, t1 - w1 d, t1.
const std::vector<CurveCase> kCurveCases = {
    {"EmptyIsZero", {}, 0.3f, 0.0f},
    {"OneKeyIsConstant", {{2.0f, 7.0f, 5.0f, 5.0f}}, -10.0f, 7.0f},
    {"LinearKeysMidway", {{0.0f, 0.0f, 2.0f, 2.0f}, {2.0f, 4.0f, 2.0f, 2.0f}}, 0.5f, 1.0f},
    {"ClampedBeforeFirstKey", {{1.0f, 3.0f, 9.0f, 9.0f}, {2.0f, 5.0f, 9.0f, 9.0f}}, 0.0f, 3.0f},
    {"ClampedAfterLastKey", {{1.0f, 3.0f, 9.0f, 9.0f}, {2.0f, 5.0f, 9.0f, 9.0f}}, 8.0f, 5.0f},
    {"AtInnerKeyTime", {{0.0f, 0.0f}, {1.0f, 6.0f, 3.0f, -3.0f}, {2.0f, 1.0f}}, 1.0f, 6.0f},
    // u = 0.5, d = 2: 0.125 * 2 * 1 + 0.5 * 4 + (-0.125) * 2 * 0 = 2.25.
    {"HermiteUsesOutAndInTangent", {{0.0f, 0.0f, -50.0f, 1.0f}, {2.0f, 4.0f, 0.0f, 50.0f}}, 1.0f, 2.25f},
    // u = 0.25, d = 1: h10 = 0.140625, h01 = 0.15625, h11 = -0.046875 -> 0.140625 + 0.15625 - 0.09375.
    {"HermiteQuarter", {{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 2.0f, 0.0f}}, 0.25f, 0.203125f},
    // The second segment of three keys: u = 0.5 between (1, 2, m 0) and (3, 0, m 0) -> 1.
    {"PicksTheRightSegment", {{0.0f, 0.0f}, {1.0f, 2.0f}, {3.0f, 0.0f}}, 2.0f, 1.0f},
    {"InfiniteOutTangentSteps", {{0.0f, 1.0f, 0.0f, kInf}, {1.0f, 5.0f}}, 0.99f, 1.0f},
    {"InfiniteInTangentSteps", {{0.0f, 1.0f}, {1.0f, 5.0f, -kInf, 0.0f}}, 0.5f, 1.0f},
    {"StepReachesRightValueAtItsKey", {{0.0f, 1.0f, 0.0f, kInf}, {1.0f, 5.0f}}, 1.0f, 5.0f},
    // Out weight 1, in side unweighted (1/3), d = 2: s = 0.5 gives time 0.75 d = 1.5 and value
    // (0 + 3 * 1 + 3 * 1 + 1) / 8.
    {"WeightedOutSide",
     {{0.0f, 0.0f, 0.0f, 0.5f, 1.0f / 3.0f, 1.0f, WeightedMode::Out}, {2.0f, 1.0f, 0.0f, 0.0f}},
     1.5f,
     0.875f},
    // In weight 1, out side unweighted: s = 0.5 gives time 0.25 and value (0 + 0 + 3 * 0 + 1) / 8.
    {"WeightedInSide",
     {{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f / 3.0f, WeightedMode::In}},
     0.25f,
     0.125f},
    // Both weights 0.5 keep time symmetric (s = u = 0.5); values 0, 0, 1 - 0.5 * 2, 1 -> 1/8, where the
    // Hermite segment with the same tangents gives 0.25.
    {"WeightedBothSides",
     {{0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, WeightedMode::Both},
      {1.0f, 1.0f, 2.0f, 0.0f, 0.5f, 0.5f, WeightedMode::Both}},
     0.5f,
     0.125f},
    {"WeightsOnTheOtherSidesAreIgnored",
     {{0.0f, 0.0f, 0.0f, 0.0f, 0.9f, 0.9f, WeightedMode::In},
      {1.0f, 1.0f, 2.0f, 0.0f, 0.9f, 0.9f, WeightedMode::Out}},
     0.5f,
     0.25f},
};

class AnimationCurveEvaluate : public testing::TestWithParam<CurveCase> {};

TEST_P(AnimationCurveEvaluate, MatchesHandComputedValue) {
    const CurveCase& c = GetParam();
    EXPECT_NEAR(AnimationCurve(c.keys).evaluate(c.time), c.expected, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnimationCurveEvaluate, testing::ValuesIn(kCurveCases),
                         [](const auto& test) { return test.param.name; });

TEST(AnimationCurve, WeightsOfOneThirdMatchTheHermiteSegment) {
    const AnimationCurve hermite({{0.0f, 1.0f, 0.0f, -3.0f}, {2.0f, -1.0f, 4.0f, 0.0f}});
    const float third = 1.0f / 3.0f;
    const AnimationCurve weighted({{0.0f, 1.0f, 0.0f, -3.0f, third, third, WeightedMode::Both},
                                   {2.0f, -1.0f, 4.0f, 0.0f, third, third, WeightedMode::Both}});
    for (float t = 0.0f; t <= 2.0f; t += 0.125f) {
        EXPECT_NEAR(weighted.evaluate(t), hermite.evaluate(t), 1e-5f) << "t = " << t;
    }
}

TEST(AnimationCurve, ZeroWeightsAreSolvedWithoutNewtonStalling) {
    // Weight 0 on both sides makes dx/ds vanish at both ends; the solver must still land on x(s) = t:
    // x(s) = 3s^2 - 2s^3, so t = 0.104 is reached at s = 0.2, where the value is 3 * 0.8 * 0.04 + 0.008.
    const AnimationCurve curve({{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, WeightedMode::Both},
                                {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, WeightedMode::Both}});
    EXPECT_NEAR(curve.evaluate(0.104f), 0.104f, 1e-5f);
    EXPECT_NEAR(curve.evaluate(1e-4f), 1e-4f, 1e-5f);
}

TEST(AnimationCurve, DefaultCardShapeFallsSteeplyOnlyNearTheTip) {
    const AnimationCurve shape(
        {{0.0f, 1.0f, -0.007165052f, -0.007165052f, 0.0f, 0.6583334f, WeightedMode::Both},
         {1.0f, 0.0f, -16.49596f, -16.49596f, 0.05833334f, 0.0f, WeightedMode::Both}});
    EXPECT_FLOAT_EQ(shape.evaluate(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(shape.evaluate(1.0f), 0.0f);
    EXPECT_GT(shape.evaluate(0.5f), 0.9f);
    float previous = 1.0f;
    for (float t = 0.05f; t <= 1.0f; t += 0.05f) {
        const float value = shape.evaluate(t);
        EXPECT_LE(value, previous + 1e-6f) << "t = " << t;
        previous = value;
    }
}

TEST(AnimationCurve, KeysStaySortedAndDuplicatesAreRefused) {
    LogCapture log;
    AnimationCurve curve;
    EXPECT_EQ(curve.addKey({2.0f, 20.0f}), 0);
    EXPECT_EQ(curve.addKey({0.0f, 0.0f}), 0);
    EXPECT_EQ(curve.addKey({1.0f, 10.0f}), 1);
    EXPECT_EQ(curve.addKey({1.0f, 99.0f}), -1);
    EXPECT_EQ(curve.addKey({std::numeric_limits<float>::quiet_NaN(), 0.0f}), -1);
    ASSERT_EQ(curve.length(), 3);
    EXPECT_EQ(curve.keys()[0].time, 0.0f);
    EXPECT_EQ(curve.keys()[1].value, 10.0f);
    EXPECT_EQ(curve.keys()[2].time, 2.0f);
    EXPECT_TRUE(log.contains(LogLevel::Warning,
                             "AnimationCurve: a key already exists at time 1; the new key is ignored."));
    EXPECT_EQ(curve.evaluate(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(AnimationCurve, Factories) {
    const AnimationCurve constant = AnimationCurve::constant(0.0f, 1.0f, 0.4f);
    const AnimationCurve linear = AnimationCurve::linear(0.0f, 1.0f, 1.0f, 3.0f);
    const AnimationCurve ease = AnimationCurve::easeInOut(0.0f, 0.0f, 2.0f, 1.0f);
    ASSERT_EQ(constant.length(), 2);
    ASSERT_EQ(linear.length(), 2);
    ASSERT_EQ(ease.length(), 2);
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        EXPECT_NEAR(constant.evaluate(t), 0.4f, 1e-6f);
        EXPECT_NEAR(linear.evaluate(t), 1.0f + 2.0f * t, 1e-5f);
    }
    // Flat ends: smoothstep 3u^2 - 2u^3 at u = 0.25 and the midpoint.
    EXPECT_NEAR(ease.evaluate(0.5f), 0.15625f, 1e-6f);
    EXPECT_NEAR(ease.evaluate(1.0f), 0.5f, 1e-6f);
    EXPECT_EQ(AnimationCurve::linear(1.0f, 2.0f, 1.0f, 5.0f).length(), 1);
}

} // namespace
} // namespace engine
