/*
 * Drives an Animator on a live object and judges it by what happens to the transform. A test binds
 * a motion to a parameter name, sets a bool or trigger of that name, steps frames, and then reads
 * the pose and isPlaying. Evaluation happens while frames run, so parameters have to be set before
 * runFrames and results read after it. With frames of 1/60 s, the frame counts are chosen to land
 * inside or beyond a motion's duration.
 */
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "support/TestWorld.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <limits>

using namespace engine;

namespace {

// The object rests at (1, 2, 3) rather than at the origin, so a motion that ended at zero instead
// of the rest pose would be noticed.
class AnimatorTest : public plumo::test::TestWorld {
protected:
    AnimatorTest() : animator(GameObject::create("pet").addComponent<Animator>()) {
        animator.transform().setLocalPosition({1.0f, 2.0f, 3.0f});
    }

    glm::vec3 position() const { return animator.transform().localPosition(); }
    // The rest rotation is the identity here, so the angle of the local rotation itself is the
    // deviation from rest, in degrees.
    float angleFromRest() const { return glm::degrees(glm::angle(animator.transform().localRotation())); }

    Animator& animator;
};

TEST_F(AnimatorTest, ParametersAreFoundByNameOrHashAndEachKindHasItsOwnSlot) {
    constexpr std::int32_t walking = animatorHash("Walking");
    EXPECT_FALSE(animator.getBool(walking));
    EXPECT_EQ(animator.getFloat("Speed"), 0.0f);
    EXPECT_EQ(animator.getInteger("Mood"), 0);

    animator.setBool("Walking", true);
    animator.setFloat(animatorHash("Speed"), 2.5f);
    animator.setInteger("Mood", -3);
    EXPECT_TRUE(animator.getBool(walking));
    EXPECT_EQ(animator.getFloat("Speed"), 2.5f);
    EXPECT_EQ(animator.getInteger(animatorHash("Mood")), -3);

    // "WiggleIdle" serves as a bool and as a trigger: firing it leaves the bool alone.
    animator.setBool("WiggleIdle", false);
    animator.setTrigger("WiggleIdle");
    EXPECT_FALSE(animator.getBool("WiggleIdle"));
    // "Walking" was set as a bool above; reading it as a float still gives the default, so the
    // kinds do not share storage.
    EXPECT_EQ(animator.getFloat("Walking"), 0.0f);
}

TEST_F(AnimatorTest, ATriggerStartsAShakeThatEndsAtRest) {
    animator.bind("Shake", {Motion::Shape::Shake, Motion::Start::OnTrigger, 0.5f, 20.0f});
    runFrames(2);
    EXPECT_FALSE(animator.isPlaying("Shake"));

    animator.setTrigger(animatorHash("Shake"));
    float largest = 0.0f;
    // Twenty frames are a third of a second, inside the 0.5 s motion, so it has to be playing
    // after every one of them.
    for (int frame = 0; frame < 20; ++frame) {
        runFrames(1);
        EXPECT_TRUE(animator.isPlaying("Shake"));
        largest = std::max(largest, angleFromRest());
    }
    // The lower bound shows that the object really shook; the upper bound is the bound amplitude,
    // 20 degrees.
    EXPECT_GT(largest, 5.0f);
    EXPECT_LE(largest, 20.0f);

    runFrames(15); // past 0.5 s: the motion ended and the consumed trigger does not start it again
    EXPECT_FALSE(animator.isPlaying("Shake"));
    EXPECT_NEAR(angleFromRest(), 0.0f, 1e-3f);
    EXPECT_EQ(position(), glm::vec3(1.0f, 2.0f, 3.0f));
}

TEST_F(AnimatorTest, TriggersThatAreResetOrUnusedDoNotFireLater) {
    animator.bind("PickUp", {Motion::Shape::Hop, Motion::Start::OnTrigger, 0.3f, 0.2f});
    animator.setTrigger("PickUp");
    animator.resetTrigger("PickUp");
    runFrames(1);
    EXPECT_FALSE(animator.isPlaying("PickUp"));

    animator.setTrigger("Drop"); // nothing bound yet: reset at this frame's evaluation
    runFrames(1);
    animator.bind("Drop", {Motion::Shape::Hop, Motion::Start::OnTrigger, 0.3f, 0.2f});
    runFrames(1);
    EXPECT_FALSE(animator.isPlaying("Drop"));
}

TEST_F(AnimatorTest, ABoolDrivesTheWalkBobOnTopOfOtherMovement) {
    animator.bind("Walking", {Motion::Shape::Bob, Motion::Start::WhileBool, 0.5f, 0.1f});
    animator.setBool("Walking", true);
    // Both extremes start beyond any reachable height, so the first frame replaces them.
    float lowest = 1e9f;
    float highest = -1e9f;
    // Sixty frames are one second, two periods of 0.5 s, so the bob visits both ends of its range.
    // The position read in the loop includes the current bob offset and is written back with it.
    // If that were taken as a new rest height, y would drift past 2.1.
    for (int frame = 1; frame <= 60; ++frame) {
        // Something else walks the object along x meanwhile.
        animator.transform().setLocalPosition(position() + glm::vec3(0.01f, 0.0f, 0.0f));
        runFrames(1);
        lowest = std::min(lowest, position().y);
        highest = std::max(highest, position().y);
        EXPECT_NEAR(position().x, 1.0f + 0.01f * static_cast<float>(frame), 1e-4f);
    }
    EXPECT_TRUE(animator.isPlaying("Walking"));
    EXPECT_NEAR(lowest, 2.0f, 1e-4f);
    EXPECT_NEAR(highest, 2.1f, 0.01f);

    animator.setBool("Walking", false);
    runFrames(1);
    EXPECT_FALSE(animator.isPlaying("Walking"));
    EXPECT_NEAR(position().y, 2.0f, 1e-5f);
}

TEST_F(AnimatorTest, DisablingMidMotionRestoresTheRestPose) {
    animator.bind("WiggleIdle", {Motion::Shape::Wiggle, Motion::Start::WhileBool, 1.0f, 15.0f});
    animator.bind("Animate", {Motion::Shape::Pulse, Motion::Start::OnTrigger, 1.0f, 0.5f});
    animator.setBool("WiggleIdle", true);
    animator.setTrigger("Animate");
    // A third of a second into motions that last one second, so both are well away from rest when
    // the animator is disabled.
    runFrames(20);
    EXPECT_GT(angleFromRest(), 1.0f);
    EXPECT_GT(animator.transform().localScale().x, 1.1f);

    // No frame runs between this call and the checks, so the rest pose must be back by the time
    // setEnabled returns.
    animator.setEnabled(false);
    EXPECT_NEAR(angleFromRest(), 0.0f, 1e-3f);
    EXPECT_NEAR(animator.transform().localScale().x, 1.0f, 1e-6f);
    EXPECT_FALSE(animator.isPlaying("WiggleIdle"));
}

TEST_F(AnimatorTest, MotionsWithoutAPositiveDurationOrFiniteAmplitudeAreRefused) {
    const Motion bad[] = {
        {Motion::Shape::Bob, Motion::Start::WhileBool, 0.0f, 0.1f},
        {Motion::Shape::Hop, Motion::Start::OnTrigger, -1.0f, 0.1f},
        {Motion::Shape::Shake, Motion::Start::OnTrigger, 0.5f, std::numeric_limits<float>::quiet_NaN()},
        {Motion::Shape::Pulse, Motion::Start::OnTrigger, 0.5f, -1.0f},
    };
    for (const Motion& motion : bad) {
        animator.bind("Bad", motion);
    }
    EXPECT_EQ(static_cast<int>(std::count_if(log.entries().begin(), log.entries().end(),
                                             [](const LogEntry& e) { return e.level == LogLevel::Warning; })),
              4);
    // Both kinds of parameter are set because the refused motions mix WhileBool and OnTrigger; any
    // one that had been bound would start.
    animator.setBool("Bad", true);
    animator.setTrigger("Bad");
    runFrames(3);
    EXPECT_FALSE(animator.isPlaying("Bad"));
    EXPECT_EQ(position(), glm::vec3(1.0f, 2.0f, 3.0f));
}

} // namespace
