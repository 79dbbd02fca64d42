#include "content/templates/CustomerWalk.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/MathUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace content {
namespace {

/// The holding arm reaches this far forward (degrees about its shoulder's x axis).
constexpr float kHoldDegrees = -45.0f;
/// How fast the swing and the hold fade in and out, per second.
constexpr float kBlendRate = 6.0f;

void turn(const engine::Ref<engine::Transform>& limb, float degrees) {
    if (limb) {
        limb->setLocalRotation(engine::quatFromEuler(degrees, 0.0f, 0.0f));
    }
}

float approach(float value, float target, float step) {
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

} // namespace

void CustomerWalk::awake() {
    animator_ = getComponent<engine::Animator>();
}

void CustomerWalk::update() {
    const float dt = engine::Time::deltaTime();
    const bool walking = animator_ && animator_->getBool("Walking");
    const bool carrying = carryPivot && carryPivot->childCount() > 0;
    swing_ = approach(swing_, walking ? 1.0f : 0.0f, dt * kBlendRate);
    hold_ = approach(hold_, carrying ? 1.0f : 0.0f, dt * kBlendRate);
    phase_ = walking ? phase_ + dt * stepsPerSecond * std::numbers::pi_v<float> : phase_;
    const float legs = std::sin(phase_) * swingDegrees * swing_;
    turn(leftLeg, legs);
    turn(rightLeg, -legs);
    // Each arm swings with the opposite leg; the right one holds the pet on the customer's side.
    const float arms = legs * 0.8f;
    turn(leftArm, -arms);
    turn(rightArm, arms * (1.0f - hold_) + kHoldDegrees * hold_);
}

} // namespace content
