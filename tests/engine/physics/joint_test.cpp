/*
 * Checks that joints hold bodies together while the simulation runs. The tests build small sphere
 * bodies with the fixture's helper, add a joint to one of them, connect it to another body or
 * leave it tied to the world, and let time pass. The results are then compared in world space,
 * with tolerances because the solver lets a joint stretch a little. Anchors are local to their own
 * body, and the connected anchor is worked out from where the bodies stand when the joint takes
 * hold, so placement comes before the first frame.
 */
#include "PhysicsTestSupport.h"
#include "engine/math/MathUtils.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "support/TestWorld.h"

using namespace engine;
using plumo::test::spawn;

namespace {

class Joints : public plumo::test::TestWorld {
protected:
    // Adds the collider first and the rigidbody to the same object, then returns the body for
    // joints to use. With a radius of 0.2, spheres placed 0.4 apart in the chain test just touch
    // instead of overlapping.
    Rigidbody& body(const std::string& name, const glm::vec3& position, bool kinematic = false) {
        SphereCollider& sphere = spawn<SphereCollider>(name, position);
        sphere.setRadius(0.2f);
        Rigidbody& rb = sphere.gameObject().addComponent<Rigidbody>();
        rb.setIsKinematic(kinematic);
        return rb;
    }
};

TEST_F(Joints, BallJointKeepsTheBodiesAtTheirAnchorDistance) {
    Rigidbody& holder = body("holder", {0, 3, 0}, true);
    Rigidbody& bob = body("bob", {0, 2, 0});
    CharacterJoint& joint = bob.gameObject().addComponent<CharacterJoint>();
    joint.setAnchor({0, 0.5f, 0});
    joint.setConnectedBody(&holder);
    // A sideways push; without it the bob would hang straight below its pivot and the swing check
    // would fail.
    bob.setVelocity({3, 0, 1});
    // The joint has to take hold before its connected anchor can be read.
    runSeconds(0.1f);
    // Computed from the placement when the joint took hold: the anchor 0.5 below the holder.
    EXPECT_NEAR(joint.connectedAnchor().y, -0.5f, 1e-5f);
    float maxStretch = 0.0f;
    for (int i = 0; i < 120; ++i) {
        runFrames(1);
        const glm::vec3 a = bob.transform().transformPoint(joint.anchor());
        const glm::vec3 b = holder.transform().transformPoint(joint.connectedAnchor());
        // Both anchors mark the same pivot, so their world distance is the joint's error. The
        // largest value over the 120 frames is kept, so a brief stretch in mid-swing counts as
        // well.
        maxStretch = std::max(maxStretch, glm::distance(a, b));
        // The pivot stays 0.5 below the unturning holder, and the bob's centre 0.5 from the pivot.
        EXPECT_NEAR(glm::distance(bob.transform().position(), glm::vec3(0, 2.5f, 0)), 0.5f, 0.05f);
    }
    EXPECT_LT(maxStretch, 0.05f);
    EXPECT_GT(std::abs(bob.transform().position().x), 0.1f); // it swung
    // Exact equality holds because the holder is kinematic: the joint's pull must not move it at
    // all.
    EXPECT_EQ(holder.transform().position(), glm::vec3(0, 3, 0));
}

TEST_F(Joints, ChainHangsFromAPinnedFirstSegment) {
    // Like a hose: the first segment cannot move, each segment holds the next, the last hangs on a head.
    std::vector<Rigidbody*> segments;
    // The segments stand at z = 0, 0.4, 0.8, 1.2 and 1.6, and the head follows at 2. The joints
    // are connected in a second loop because a segment's successor does not exist yet when it is
    // made.
    for (int i = 0; i < 5; ++i) {
        Rigidbody& segment = body("segment", {0, 2, 0.4f * static_cast<float>(i)});
        segment.gameObject().addComponent<CharacterJoint>();
        segments.push_back(&segment);
    }
    // Frozen in position but free to turn, so the chain can bend at its first segment. The last
    // segment is the opposite: it may move but not turn.
    segments.front()->setConstraints(RigidbodyConstraints::FreezePosition);
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
        segments[i]->getComponent<CharacterJoint>()->setConnectedBody(segments[i + 1]);
    }
    Rigidbody& head = body("head", {0, 2, 2.0f}, true);
    segments.back()->getComponent<CharacterJoint>()->setConnectedBody(&head);
    segments.back()->setConstraints(RigidbodyConstraints::FreezeRotation);
    runSeconds(3.0f);
    EXPECT_EQ(segments.front()->transform().position(), glm::vec3(0, 2, 0));
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
        EXPECT_NEAR(
            glm::distance(segments[i]->transform().position(), segments[i + 1]->transform().position()), 0.4f,
            0.03f);
    }
    // Five gaps of 0.4 fill the whole span of 2, leaving no slack, so just a drop below the
    // starting height is asked for.
    EXPECT_LT(segments[2]->transform().position().y, 2.0f); // it sags
}

TEST_F(Joints, JointWithoutConnectedBodyHoldsToTheWorld) {
    Rigidbody& bob = body("bob", {1, 1, 0});
    CharacterJoint& joint = bob.gameObject().addComponent<CharacterJoint>();
    // The anchor lies at the world point (0, 1, 0). With no connected body, connectedAnchor() is
    // read as a world position, hence x = 0. The arm is 1 long, so the bob can swing down to about
    // y = 0.
    joint.setAnchor({-1, 0, 0});
    runSeconds(2.0f);
    EXPECT_NEAR(joint.connectedAnchor().x, 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(bob.transform().transformPoint(joint.anchor()), glm::vec3(0, 1, 0)), 0.0f,
                0.03f);
    EXPECT_LT(bob.transform().position().y, 0.5f); // swung down
}

TEST_F(Joints, FixedJointCarriesTheBodyAlong) {
    Rigidbody& carrier = body("carrier", {0, 0, 0}, true);
    Rigidbody& load = body("load", {0, -1, 0});
    load.gameObject().addComponent<FixedJoint>().setConnectedBody(&carrier);
    for (int i = 0; i < 60; ++i) {
        // Sixty moves of 1/60 carry the kinematic body 1 along x. The load must end at (1, -1, 0),
        // held against gravity and nearly unturned.
        carrier.transform().translate({1.0f / 60.0f, 0, 0});
        runFrames(1);
    }
    EXPECT_NEAR(load.transform().position().x, 1.0f, 0.05f);
    EXPECT_NEAR(load.transform().position().y, -1.0f, 0.05f);
    EXPECT_LT(angleBetween(load.transform().rotation(), glm::quat(1, 0, 0, 0)), 2.0f);
}

TEST_F(Joints, HingeTurnsAboutItsAxisWithinItsLimits) {
    Rigidbody& door = body("door", {1, 0, 0});
    HingeJoint& hinge = door.gameObject().addComponent<HingeJoint>();
    // Puts the hinge at the world origin, so the door's position is also its offset from the
    // hinge. At the limit that is about (0.87, -0.5, 0), and atan2(0.5, 0.87) gives the expected
    // 30 degrees.
    hinge.setAnchor({-1, 0, 0});
    hinge.setAxis({0, 0, 1});
    hinge.setUseLimits(true);
    hinge.setLimits({-30.0f, 30.0f});
    runSeconds(2.0f);
    // Gravity swings it down about z until the limit: 30 degrees below the horizontal.
    const glm::vec3 offset = door.transform().position();
    EXPECT_NEAR(offset.z, 0.0f, 1e-3f);
    EXPECT_NEAR(glm::length(offset), 1.0f, 0.03f);
    EXPECT_NEAR(glm::degrees(std::atan2(-offset.y, offset.x)), 30.0f, 3.0f);
}

TEST_F(Joints, JointWithoutRigidbodyIsReported) {
    GameObject& lonely = GameObject::create("lonely");
    lonely.addComponent<CharacterJoint>();
    runFrames(3);
    // Three frames ran but the message is counted once, so it must not repeat from frame to frame.
    EXPECT_EQ(log.count("Joint on 'lonely' has no active Rigidbody on its object; it holds nothing."), 1);
}

} // namespace
