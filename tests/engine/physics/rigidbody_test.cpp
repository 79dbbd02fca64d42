/*
 * Checks how rigid bodies fall, rest, get pushed, freeze and change kind, and that physics
 * settings do not outlive their application. Most tests drop a ball made by the fixture, let
 * simulated time pass and compare the transform with a position worked out by hand. Transforms are
 * the meeting point: the solver writes the poses of dynamic bodies to them, while code moves
 * kinematic bodies, or teleports dynamic ones, through them. Exact comparisons are used where the
 * solver must not touch a value, tolerances where it does the moving.
 */
#include "PhysicsTestSupport.h"
#include "engine/math/MathUtils.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "support/TestWorld.h"

#include <memory>

using namespace engine;
using plumo::test::spawn;

namespace {

class Bodies : public plumo::test::TestWorld {
protected:
    /// A dynamic ball of radius 0.5.
    Rigidbody& ball(const glm::vec3& position) {
        SphereCollider& sphere = spawn<SphereCollider>("ball", position);
        return sphere.gameObject().addComponent<Rigidbody>();
    }
    /// A static box 10 wide and 1 high whose top is at y = 0.5.
    BoxCollider& ground() {
        BoxCollider& box = spawn<BoxCollider>("ground", {0, 0, 0});
        box.setSize({10, 1, 10});
        return box;
    }
};

TEST_F(Bodies, FallsAndComesToRestOnABox) {
    ground();
    Rigidbody& body = ball({0, 3, 0});
    // Free fall for 0.5 s covers about 0.5 * 9.81 * 0.25 = 1.2, so the ball is near y = 1.8 and
    // still in the air. It needs about 0.64 s to come down to y = 1.
    runSeconds(0.5f);
    EXPECT_LT(body.transform().position().y, 2.5f);
    EXPECT_LT(body.velocity().y, -1.0f);
    runSeconds(4.0f);
    // The ground's top at 0.5 plus the ball's radius of 0.5.
    EXPECT_NEAR(body.transform().position().y, 1.0f, 0.05f);
    EXPECT_NEAR(body.transform().position().x, 0.0f, 1e-3f);
    EXPECT_LT(glm::length(body.velocity()), 0.05f);
    EXPECT_TRUE(body.isSleeping());
}

// The root has a body but no collider of its own; the shape comes from the child. A ray reports
// the child's collider, and attachedRigidbody() leads from there back to the root's body.
TEST_F(Bodies, CollidersOfChildrenShapeTheBody) {
    ground();
    GameObject& root = GameObject::create("root");
    root.transform().setPosition({0, 3, 0});
    Rigidbody& body = root.addComponent<Rigidbody>();
    GameObject& foot = GameObject::create("foot", &root.transform());
    foot.transform().setLocalPosition({0, -1, 0});
    BoxCollider& sole = foot.addComponent<BoxCollider>();
    sole.setSize({2, 0.2f, 2});
    runSeconds(3.0f);
    // The sole (0.1 half high, 1 below the body) rests on the ground's top at 0.5.
    EXPECT_NEAR(root.transform().position().y, 1.6f, 0.03f);
    EXPECT_NEAR(foot.transform().position().y, 0.6f, 0.03f);
    const auto hit = Physics::raycast(Ray({0.5f, 5, 0.5f}, {0, -1, 0}));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.get(), &sole);
    EXPECT_EQ(sole.attachedRigidbody(), &body);
}

TEST_F(Bodies, ChangingAShapeRebuildsTheBody) {
    ground();
    Rigidbody& body = ball({0, 1, 0});
    runSeconds(1.0f);
    EXPECT_NEAR(body.transform().position().y, 1.0f, 0.03f);
    body.getComponent<SphereCollider>()->setRadius(1.0f);
    // After a second at rest the body may be asleep, and a sleeping body is not simulated. The
    // larger ball now reaches 0.5 into the ground and has to be pushed up to 0.5 + 1 = 1.5.
    body.wakeUp();
    runSeconds(2.0f);
    EXPECT_NEAR(body.transform().position().y, 1.5f, 0.03f);
}

TEST_F(Bodies, KinematicBodyIsNotMovedByTheSolverButPushes) {
    GameObject& platform = GameObject::create("platform");
    platform.addComponent<BoxCollider>().setSize({4, 1, 4});
    Rigidbody& kinematic = platform.addComponent<Rigidbody>();
    kinematic.setIsKinematic(true);
    Rigidbody& body = ball({0, 2, 0});
    runSeconds(2.0f);
    // Compared exactly: neither gravity nor the ball's weight may shift a kinematic body, even by
    // a rounding error.
    EXPECT_EQ(platform.transform().position(), glm::vec3(0.0f));
    EXPECT_EQ(platform.transform().rotation(), glm::quat(1, 0, 0, 0));
    EXPECT_NEAR(body.transform().position().y, 1.0f, 0.05f);

    // Raised by code step by step, the platform lifts the ball with it.
    for (int i = 0; i < 60; ++i) {
        platform.transform().translate({0, 1.0f / 60.0f, 0});
        runFrames(1);
    }
    // The small tolerance covers the rounding of sixty additions of 1/60. The ball's is wider
    // because contacts move it, not code.
    EXPECT_NEAR(platform.transform().position().y, 1.0f, 1e-4f);
    EXPECT_NEAR(body.transform().position().y, 2.0f, 0.1f);
}

TEST_F(Bodies, SwitchingToKinematicHandsTheBodyToItsTransform) {
    Rigidbody& body = ball({0, 10, 0});
    runSeconds(0.5f);
    body.setIsKinematic(true);
    // Lets the switch take effect before the pose is recorded as the one to hold.
    runFrames(1);
    const glm::vec3 held = body.transform().position();
    runSeconds(0.5f);
    EXPECT_EQ(body.transform().position(), held);
    body.transform().setPosition({3, 10, 0});
    runFrames(2);
    EXPECT_EQ(body.transform().position(), glm::vec3(3, 10, 0));
    body.setIsKinematic(false);
    // Dynamic again, the ball starts from where code put it: half a second of fall from 10 ends
    // near 8.8, with no sideways drift from x = 3.
    runSeconds(0.5f);
    EXPECT_LT(body.transform().position().y, 9.0f);
    EXPECT_NEAR(body.transform().position().x, 3.0f, 1e-4f);
}

// Frozen axes must drop both gravity and the velocity given to them, while the free axes carry on.
// The pinned ball loses its upward speed of 5 and its spin but still moves 1 along x in a second.
// The sliding ball loses its speed along x, falls by about 4.9 and moves 1 along z.
TEST_F(Bodies, FreezeConstraintsHoldTheirAxes) {
    Physics::setGravity({0, -9.81f, 0});
    Rigidbody& pinned = ball({0, 3, 0});
    pinned.setConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
    pinned.setVelocity({1, 5, 0});
    pinned.setAngularVelocity({0, 3, 2});
    Rigidbody& sliding = ball({5, 3, 0});
    sliding.setConstraints(RigidbodyConstraints::FreezePositionX);
    sliding.setVelocity({4, 0, 1});
    runSeconds(1.0f);
    EXPECT_EQ(pinned.transform().position().y, 3.0f);
    EXPECT_NEAR(pinned.transform().position().x, 1.0f, 0.05f);
    EXPECT_NEAR(angleBetween(pinned.transform().rotation(), glm::quat(1, 0, 0, 0)), 0.0f, 1e-3f);
    EXPECT_EQ(sliding.transform().position().x, 5.0f);
    EXPECT_LT(sliding.transform().position().y, 0.0f);
    EXPECT_NEAR(sliding.transform().position().z, 1.0f, 0.05f);
}

// How an amount becomes 1 m/s depends on mass and step: Force gives 100 / 2 * 0.02, Acceleration
// 50 * 0.02, Impulse 2 / 2, and VelocityChange is taken as it stands.
TEST_F(Bodies, EveryForceModeGivesItsVelocityChange) {
    // Each body of mass 2, without gravity, gains 1 m/s along x in one step of 0.02 s.
    struct Case {
        ForceMode mode;
        float amount;
    };
    std::vector<std::pair<Rigidbody*, Case>> bodies;
    float z = 0.0f;
    for (const Case& c : {Case{ForceMode::Force, 100.0f}, Case{ForceMode::Acceleration, 50.0f},
                          Case{ForceMode::Impulse, 2.0f}, Case{ForceMode::VelocityChange, 1.0f}}) {
        // Advancing z by 3 keeps the balls, 1 across, from touching and disturbing each other's
        // velocities.
        Rigidbody& body = ball({0, 0, z += 3.0f});
        body.setMass(2.0f);
        body.setUseGravity(false);
        body.setAngularDrag(0.0f);
        body.addForce({c.amount, 0, 0}, c.mode);
        body.addTorque({0, c.amount, 0}, c.mode);
        bodies.emplace_back(&body, c);
    }
    runFrames(2); // the first fixed step falls in the second frame
    for (const auto& [body, c] : bodies) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_NEAR(body->velocity().x, 1.0f, 1e-4f);
        EXPECT_NEAR(body->velocity().y, 0.0f, 1e-6f);
        // Just the sign is checked: for Force and Impulse the spin also depends on the body's
        // inertia, so the modes do not share one value.
        EXPECT_GT(body->angularVelocity().y, 0.0f);
    }
}

TEST_F(Bodies, MovingATransformTeleportsADynamicBody) {
    Rigidbody& body = ball({0, 0, 0});
    body.setUseGravity(false);
    body.setVelocity({0, 0, 1});
    runFrames(10);
    // Written to the transform of a dynamic body, this must win over the pose the simulation holds
    // instead of being overwritten in the next frame.
    body.transform().setPosition({10, 0, 0});
    runFrames(1);
    EXPECT_NEAR(body.transform().position().x, 10.0f, 1e-5f);
    EXPECT_NEAR(body.velocity().z, 1.0f, 1e-5f); // the velocity is kept
}

TEST_F(Bodies, ADisabledBodyLeavesItsCollidersStatic) {
    ground();
    Rigidbody& body = ball({0, 3, 0});
    // Without an active body the sphere counts as static, so it hangs at exactly y = 3. Enabled
    // again, it falls; the 2 units down to the ground take less than the second allowed.
    body.setEnabled(false);
    runSeconds(1.0f);
    EXPECT_EQ(body.transform().position().y, 3.0f);
    body.setEnabled(true);
    runSeconds(1.0f);
    EXPECT_LT(body.transform().position().y, 2.0f);
}

TEST_F(Bodies, BadSettingsAreReportedAndIgnored) {
    Rigidbody& body = ball({0, 0, 0});
    body.setMass(-1.0f);
    EXPECT_EQ(body.mass(), 1.0f);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Rigidbody 'ball': mass -1 is not allowed; it stays 1."));
}

// A plain TEST, because it has to create and destroy the application itself.
TEST(PhysicsWorldLifetime, ANewApplicationStartsAFreshWorld) {
    auto app = std::make_unique<Application>(ApplicationConfig{.headless = true});
    Physics::setGravity({0, 0, 0});
    Physics::setQueriesHitTriggers(true);
    // Placed right in the path of the last ray, so a collider surviving from the first application
    // would be hit.
    spawn<SphereCollider>("left over", {0, 0, 3});
    // Destroys the first application before the second is built. Assigning directly would
    // construct the new one while the old one was still alive.
    app.reset();
    app = std::make_unique<Application>(ApplicationConfig{.headless = true});
    EXPECT_EQ(Physics::gravity(), glm::vec3(0, -9.81f, 0));
    EXPECT_FALSE(Physics::queriesHitTriggers());
    EXPECT_FALSE(Physics::raycast(Ray({0, 0, 0}, {0, 0, 1})));
}

} // namespace
