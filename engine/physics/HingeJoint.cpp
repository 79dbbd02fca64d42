/*
 * Checks and stores the hinge settings. An accepted value ends in changed(), which has the
 * constraint rebuilt; a refused one returns earlier and leaves the joint as it is.
 */
#include "engine/physics/HingeJoint.h"

#include "engine/core/Log.h"

namespace engine {

void HingeJoint::setAxis(const glm::vec3& axis) {
    // A NaN axis fails this test as well and is refused.
    if (!(glm::length(axis) > 0.0f)) {
        Log::warning(fmt::format("HingeJoint '{}': a zero axis is not allowed; it stays ({}, {}, {}).",
                                 name(), axis_.x, axis_.y, axis_.z));
        return;
    }
    axis_ = glm::normalize(axis);
    changed();
}

void HingeJoint::setUseLimits(bool use) {
    useLimits_ = use;
    changed();
}

void HingeJoint::setLimits(const JointLimits& limits) {
    // NaN in either bound is refused too; equal bounds pass.
    if (!(limits.min <= limits.max)) {
        Log::warning(fmt::format("HingeJoint '{}': limits [{}, {}] are not a range; they stay [{}, {}].",
                                 name(), limits.min, limits.max, limits_.min, limits_.max));
        return;
    }
    limits_ = limits;
    changed();
}

} // namespace engine
