/*
 * Checks the small math, string and functional helpers of the runtime, and the conversion of a
 * local capsule to world space. The pure helpers are tested with plain values, whereas the capsule
 * tests need a test world because they read the transform of a real object. Results that pass
 * through matrices or rotations are compared with a tolerance; the random function is compared
 * exactly.
 */
#include "PlumoGroomingTool/runtime/Extensions.h"
#include "engine/anim/AnimationCurve.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/MathUtils.h"
#include "support/TestWorld.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace PlumoGroomingTool {
namespace {

// Compares each component on its own, so a failure names the axis that is off.
void expectNear(const glm::vec3& actual, const glm::vec3& expected) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "component " << i;
    }
}

TEST(Extensions, FractAndRand) {
    // The fraction is taken from the floor, not by cutting off towards zero: -0.25 - (-1) = 0.75.
    EXPECT_FLOAT_EQ(Extensions::fract(-0.25f), 0.75f);
    EXPECT_FLOAT_EQ(Extensions::fract(2.5f), 0.5f);
    EXPECT_EQ(Extensions::rand({0.0f, 0.0f}), 0.0f);

    // Single precision throughout, as the kernels compute it.
    const glm::vec2 co{0.3f, 0.7f};
    const float expected = Extensions::fract(std::sin(0.3f * 12.9898f + 0.7f * 78.233f) * 43758.547f);
    // Exact equality is intended. The factor 43758.547 magnifies any rounding difference in the
    // sine, so computing a step in double precision would give a visibly different fraction.
    EXPECT_EQ(Extensions::rand(co), expected);
    // Runs through negative and positive inputs, because a negative sine must also end up in the
    // range from 0 up to but not including 1.
    for (float x = -3.0f; x < 3.0f; x += 0.37f) {
        const float r = Extensions::rand({x, x * 1.7f});
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, 1.0f);
    }
}

TEST(Extensions, ValueFurthestFromOne) {
    // The distances from one are 0.1, 0 and 0.05, so 0.9 is returned; the result is the component
    // itself, not its distance.
    EXPECT_FLOAT_EQ(Extensions::getValueFurthestFromOne({0.9f, 1.0f, 1.05f}), 0.9f);
    EXPECT_FLOAT_EQ(Extensions::getValueFurthestFromOne({0.95f, 1.0f, 1.2f}), 1.2f);
    EXPECT_FLOAT_EQ(Extensions::getValueFurthestFromOne({0.5f, 1.0f, 1.5f}), 1.5f); // a tie takes the largest
    // The distances are 0.2, 0.5 and 0, which shows that the order of the components does not
    // matter.
    EXPECT_FLOAT_EQ(Extensions::getValueFurthestFromOne({1.2f, 0.5f, 1.0f}), 0.5f);
    EXPECT_FLOAT_EQ(Extensions::getValueFurthestFromOne({1.0f, 1.0f, 1.0f}), 1.0f);
}

TEST(Extensions, TransAndRotationMatrixStripsScale) {
    const glm::quat rotation = engine::quatFromEuler(20.0f, 40.0f, 10.0f);
    const glm::mat4 scaled = glm::translate(glm::mat4(1.0f), {1.0f, 2.0f, 3.0f}) * glm::mat4_cast(rotation) *
                             glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));

    // A scale of one leaves only translation and rotation, so the factor 2 in the input must be
    // gone.
    const glm::mat4 result = Extensions::createTransAndRotationMatrix(scaled, glm::vec3(1.0f));
    const glm::mat4 expected = glm::translate(glm::mat4(1.0f), {1.0f, 2.0f, 3.0f}) * glm::mat4_cast(rotation);
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            EXPECT_NEAR(result[c][r], expected[c][r], 1e-5f) << "row " << r << " column " << c;
        }
    }
    const glm::mat4 rescaled = Extensions::createTransAndRotationMatrix(scaled, {3.0f, 1.0f, 1.0f});
    // The given scale replaces the old one instead of multiplying it: the first column has length
    // 3, not 2 × 3 = 6.
    EXPECT_NEAR(glm::length(glm::vec3(rescaled[0])), 3.0f, 1e-5f);
}

TEST(Extensions, RealStringsAndAbs) {
    // Numbers are written in short form: no trailing zeros, and 0.1f appears as 0.1 without its
    // rounding digits.
    EXPECT_EQ(Extensions::toRealString(glm::vec2(1.5f, -2.0f)), "x: 1.5, y: -2");
    EXPECT_EQ(Extensions::toRealString(glm::vec3(0.1f, 2.0f, 3.0f)), "x: 0.1, y: 2, z: 3");
    EXPECT_EQ(Extensions::toRealString(glm::vec4(1.0f, 2.0f, 3.0f, 4.25f)), "x: 1, y: 2, z: 3, w: 4.25");
    EXPECT_EQ(Extensions::AbsVec3({-1.0f, 2.0f, -0.5f}), glm::vec3(1.0f, 2.0f, 0.5f));
}

TEST(Extensions, CurveSumAddsEveryKeyField) {
    // The weighted mode is summed as a number too: Both counts as 3 and In as 1.
    engine::AnimationCurve curve({
        engine::Keyframe{0.0f, 1.0f, 2.0f, 3.0f, 0.25f, 0.5f, engine::WeightedMode::Both},
        engine::Keyframe{1.0f, 4.0f, -1.0f, 0.5f, 0.1f, 0.2f, engine::WeightedMode::In},
    });
    // (0 + 1 + 2 + 0.25 + 3 + 0.5 + 3) + (1 + 4 - 1 + 0.1 + 0.5 + 0.2 + 1)
    EXPECT_FLOAT_EQ(Extensions::getCurveSum(curve), 9.75f + 5.8f);
    EXPECT_EQ(Extensions::getCurveSum(engine::AnimationCurve()), 0.0f);
}

TEST(Extensions, LetAndAlso) {
    // let returns what the function returns, while also runs the function for its effect and
    // returns the original value.
    EXPECT_EQ(Extensions::let(3, [](int v) { return v * 2; }), 6);
    int seen = 0;
    EXPECT_EQ(Extensions::also(5, [&](int v) { seen = v; }), 5);
    EXPECT_EQ(seen, 5);
}

class WorldSpaceCapsule : public plumo::test::TestWorld {};

TEST_F(WorldSpaceCapsule, ScalesRadiusAndLengthByTheObjectScale) {
    auto& object = engine::GameObject::create("Capsule");
    object.transform().setPosition({1.0f, 2.0f, 3.0f});
    object.transform().setLocalScale({2.0f, 1.0f, 2.0f});
    const glm::vec3 centre{1.0f, 2.0f, 3.0f};

    // The last argument selects the axis, here y. The radius takes the larger scale of the other
    // two axes, 0.5 × 2 = 1, and the length takes the y scale, 3 × 1 = 3. Each end point lies half
    // the length minus the radius from the centre: 1.5 - 1 = 0.5.
    auto capsule = Extensions::toWorldSpaceCapsule(object.transform(), glm::vec3(0.0f), 0.5f, 3.0f, 1);
    EXPECT_FLOAT_EQ(capsule.radius, 1.0f);
    expectNear(capsule.point0, centre + glm::vec3(0.0f, 0.5f, 0.0f));
    expectNear(capsule.point1, centre - glm::vec3(0.0f, 0.5f, 0.0f));

    // Shorter than its two end spheres: a sphere at the centre.
    capsule = Extensions::toWorldSpaceCapsule(object.transform(), glm::vec3(0.0f), 0.5f, 1.5f, 1);
    EXPECT_FLOAT_EQ(capsule.radius, 1.0f);
    expectNear(capsule.point0, centre);
    expectNear(capsule.point1, centre);

    // Along x: radius by max(y, z) scale, length by the x scale (6 - 2 × 1 = 4 between the centres).
    capsule = Extensions::toWorldSpaceCapsule(object.transform(), glm::vec3(0.0f), 0.5f, 3.0f, 0);
    EXPECT_FLOAT_EQ(capsule.radius, 1.0f);
    expectNear(capsule.point0, centre + glm::vec3(2.0f, 0.0f, 0.0f));

    // An axis number outside 0 to 2 gives a capsule of radius zero with both points at the centre.
    capsule = Extensions::toWorldSpaceCapsule(object.transform(), glm::vec3(0.0f), 0.5f, 3.0f, 5);
    EXPECT_EQ(capsule.radius, 0.0f);
    expectNear(capsule.point0, centre);
    expectNear(capsule.point1, centre);
}

TEST_F(WorldSpaceCapsule, FollowsRotationAndLocalCentre) {
    auto& object = engine::GameObject::create("Capsule");
    object.transform().setRotation(engine::quatFromEuler(0.0f, 0.0f, 90.0f)); // local y now points along -x
    object.transform().setLocalScale({-1.0f, 1.0f, 1.0f});                    // negative scale counts as 1

    auto capsule = Extensions::toWorldSpaceCapsule(object.transform(), {0.0f, 1.0f, 0.0f}, 0.25f, 2.0f, 1);
    EXPECT_FLOAT_EQ(capsule.radius, 0.25f);
    const glm::vec3 centre = object.transform().transformPoint({0.0f, 1.0f, 0.0f});
    const glm::vec3 axis = object.transform().transformDirection({0.0f, 1.0f, 0.0f});
    // The offset is half the length minus the radius, 2 / 2 - 0.25 = 0.75, along the rotated axis.
    // The local centre goes through the whole transform, so it moves with the rotation as well.
    expectNear(capsule.point0, centre + axis * 0.75f);
    expectNear(capsule.point1, centre - axis * 0.75f);
}

} // namespace
} // namespace PlumoGroomingTool
