#pragma once

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace content {

/// Moves a customer's limbs: legs and arms swing while the animator's "Walking" is on, and the right arm
/// reaches forward and holds while a pet sits in the carry pivot.
class CustomerWalk : public engine::Component {
public:
    engine::Ref<engine::Transform> leftLeg, rightLeg, leftArm, rightArm;
    /// Where the carried pet sits; the right arm holds while it has a child.
    engine::Ref<engine::Transform> carryPivot;
    /// Steps per second and the swing of legs and arms, in degrees.
    float stepsPerSecond = 2.5f;
    float swingDegrees = 32.0f;

    void awake() override;
    void update() override;

private:
    engine::Ref<engine::Animator> animator_;
    float phase_ = 0.0f;
    float swing_ = 0.0f;
    float hold_ = 0.0f;
};

} // namespace content
