/*
 * Pins down the conventions of the math helpers with values that can be checked by hand: the order
 * of Euler rotations, left-handed axes with +z forward, angles in degrees and bounds given by
 * centre and full size. Rotations are mostly judged by where they send an axis, which avoids
 * relying on the signs inside a quaternion. Interpolation, damping, frustum culling and ray
 * distances follow, along with degenerate input such as a zero direction.
 */
#include "engine/math/Geometry.h"
#include "engine/math/MathUtils.h"
#include "support/GlmExpect.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace engine;

namespace {

using plumo::test::expectNear;

TEST(Euler, OrderIsZThenXThenY) {
    struct Case {
        glm::vec3 euler;
        glm::vec3 in, out;
    } cases[] = {
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},   // yaw turns forward to the right
        {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},  // pitch down
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},   // roll right to up
        {{90, 90, 0}, {0, 0, 1}, {0, -1, 0}}, // x before y: forward pitched down stays down
        {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},  // z before y: right rolled to up stays up
        {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},  // z then x: right -> up -> forward
    };
    for (const auto& c : cases) {
        expectNear(quatFromEuler(c.euler) * c.in, c.out);
    }
    // Hand-computed: Ry(30) Rx(20) Rz(10) applied to +z.
    const float sx = std::sin(glm::radians(20.0f)), cx = std::cos(glm::radians(20.0f));
    // Rz leaves +z where it is, Rx(20) turns it to (0, -sx, cx), and Ry(30) then spreads the cx
    // part over x and z.
    const float sy = std::sin(glm::radians(30.0f)), cy = std::cos(glm::radians(30.0f));
    expectNear(quatFromEuler(20, 30, 10) * glm::vec3(0, 0, 1), {sy * cx, -sx, cy * cx});
}

TEST(Euler, AnglesRoundTrip) {
    const glm::vec3 cases[] = {{10, 20, 30}, {350, 180, 5}, {80, 300, 270}, {0, 0, 0}, {45, 45, 45}};
    for (const auto& e : cases) {
        const glm::quat q = quatFromEuler(e);
        const glm::quat back = quatFromEuler(eulerAngles(q));
        // Compares the rotations and not the angles, since different angle triples can describe
        // the same rotation.
        EXPECT_LT(angleBetween(q, back), 1e-2f) << e.x << "," << e.y << "," << e.z;
        const glm::vec3 angles = eulerAngles(q);
        for (int i = 0; i < 3; ++i) {
            // Angles come back in 0 to 360 with 360 itself excluded, also where the input would
            // suit a negative angle, such as 350.
            EXPECT_GE(angles[i], 0.0f);
            EXPECT_LT(angles[i], 360.0f);
        }
    }
}

TEST(LookRotation, ForwardIsExactAndUpIsClosest) {
    const glm::quat q = lookRotation({1, 0, 0}, {0, 1, 0});
    expectNear(q * glm::vec3(0, 0, 1), {1, 0, 0});
    expectNear(q * glm::vec3(0, 1, 0), {0, 1, 0});
    // Right is up x forward: (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    expectNear(q * glm::vec3(1, 0, 0), {0, 0, -1});

    const glm::quat tilted = lookRotation({0, 0, 1}, {1, 1, 0});
    // This up vector is already perpendicular to forward, so it must be met exactly after
    // normalizing.
    expectNear(tilted * glm::vec3(0, 1, 0), glm::normalize(glm::vec3(1, 1, 0)));

    const glm::quat upward = lookRotation({0, 1, 0}, {0, 1, 0}); // parallel up still gives a rotation
    expectNear(upward * glm::vec3(0, 0, 1), {0, 1, 0});
    // A zero forward has no direction to look in and gives the identity, written here with w
    // first.
    EXPECT_EQ(lookRotation({0, 0, 0}), glm::quat(1, 0, 0, 0));
}

TEST(Interpolation, AnglesAndRotations) {
    EXPECT_FLOAT_EQ(deltaAngle(350.0f, 10.0f), 20.0f);
    EXPECT_FLOAT_EQ(deltaAngle(10.0f, 350.0f), -20.0f);
    // The result isn't wrapped back below 360: 350 plus half of the shortest difference, 20, is
    // 360.
    EXPECT_FLOAT_EQ(lerpAngle(350.0f, 10.0f, 0.5f), 360.0f);
    expectNear(lerpEuler({0, 350, 0}, {90, 10, 0}, 0.5f), {45, 360, 0});
    const glm::quat a = quatFromEuler(0, 0, 0), b = quatFromEuler(0, 90, 0);
    EXPECT_NEAR(angleBetween(a, slerp(a, b, 0.5f)), 45.0f, 1e-3f);
    EXPECT_NEAR(angleBetween(a, nlerp(a, b, 0.5f)), 45.0f, 1e-3f);
    // Equal bounds would divide by zero, so the result is fixed at 0.
    EXPECT_FLOAT_EQ(inverseLerp(2.0f, 2.0f, 5.0f), 0.0f);
    // A factor of 2 is clamped to 1 and lands on the end value.
    EXPECT_FLOAT_EQ(lerp(0.0f, 10.0f, 2.0f), 10.0f);
}

TEST(SmoothDamp, ConvergesWithoutOvershootAndCarriesVelocity) {
    float v = 0.0f, x = 0.0f;
    float previous = x;
    // 200 steps of 0.02 make 4 s, more than 13 times the smoothing time of 0.3. The velocity in v
    // is carried from call to call; resetting it would restart the motion at each step.
    for (int i = 0; i < 200; ++i) {
        x = smoothDamp(x, 10.0f, v, 0.3f, 0.02f);
        EXPECT_LE(x, 10.0f);
        EXPECT_GE(x, previous);
        previous = x;
    }
    EXPECT_NEAR(x, 10.0f, 1e-3f);
    glm::vec3 vel(0.0f);
    glm::vec3 p = smoothDamp(glm::vec3(0.0f), glm::vec3(1.0f, 0.0f, 0.0f), vel, 0.5f, 0.1f);
    EXPECT_GT(p.x, 0.0f);
    EXPECT_GT(vel.x, 0.0f);
}

TEST(Geometry, FrustumPlanesCullBoxes) {
    // Left-handed with a clip depth of -1 to 1, so the view looks along +z.
    const glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(60.0f), 1.0f, 0.1f, 100.0f);
    const glm::mat4 view = glm::lookAtLH(glm::vec3(0.0f), glm::vec3(0, 0, 1), glm::vec3(0, 1, 0));
    const auto planes = calculateFrustumPlanes(proj * view);
    EXPECT_TRUE(testPlanesAABB(planes, Bounds({0, 0, 10}, glm::vec3(1))));
    EXPECT_FALSE(testPlanesAABB(planes, Bounds({0, 0, -10}, glm::vec3(1))));  // behind
    EXPECT_FALSE(testPlanesAABB(planes, Bounds({0, 0, 200}, glm::vec3(1))));  // beyond far
    EXPECT_FALSE(testPlanesAABB(planes, Bounds({50, 0, 10}, glm::vec3(1))));  // right of view
    // At z = 10 the view reaches x = 10 * tan(30°), about 5.77, and this box spans 5.7 to 6.7. A
    // box partly inside must be kept.
    EXPECT_TRUE(testPlanesAABB(planes, Bounds({6.2f, 0, 10}, glm::vec3(1)))); // straddles the right plane
    EXPECT_NEAR(planes[4].getDistanceToPoint({0, 0, 0.1f}), 0.0f, 1e-4f);     // near plane
}

TEST(Geometry, RaysPlanesAndBounds) {
    const Ray ray({0, 0, -5}, {0, 0, 2});
    // The constructor normalizes the direction, so the ray distances below are lengths in world
    // units.
    EXPECT_FLOAT_EQ(glm::length(ray.direction), 1.0f);
    const Bounds box({0, 0, 0}, glm::vec3(2.0f));
    ASSERT_TRUE(box.intersectRay(ray));
    // From z = -5 to the box's near face at z = -1, as a size of 2 reaches 1 to each side.
    EXPECT_FLOAT_EQ(*box.intersectRay(ray), 4.0f);
    EXPECT_FALSE(box.intersectRay(Ray({0, 5, -5}, {0, 0, 1})));
    const Plane ground({0, 1, 0}, glm::vec3(0, -1, 0));
    // The ray runs parallel to the plane and gives no hit.
    EXPECT_FALSE(ground.raycast(ray));
    // The plane passes through y = -1, so a ray going down from y = 3 meets it after 4.
    EXPECT_FLOAT_EQ(*ground.raycast(Ray({0, 3, 0}, {0, -1, 0})), 4.0f);
    Bounds b({0, 0, 0}, glm::vec3(0));
    b.encapsulate(glm::vec3(1, 2, 3));
    expectNear(b.max(), {1, 2, 3});
    const Bounds moved = box.transformed(glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0)));
    expectNear(moved.center, {5, 0, 0});
}

} // namespace
