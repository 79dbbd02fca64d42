#pragma once

#include "engine/physics/Joint.h"

namespace engine {

/// Hinge angle range in degrees, measured from the placement at which the joint took hold.
struct JointLimits {
    float min = 0.0f;
    float max = 0.0f;
};

/// Lets the bodies turn about one axis through the anchor.
class HingeJoint final : public Joint {
public:
    /// Hinge axis in this object's space (default x).
    const glm::vec3& axis() const { return axis_; }
    /// A zero axis is reported and ignored.
    void setAxis(const glm::vec3& axis);
    bool useLimits() const { return useLimits_; }
    void setUseLimits(bool use);
    const JointLimits& limits() const { return limits_; }
    /// A range with `min` > `max` is reported and ignored.
    void setLimits(const JointLimits& limits);

private:
    glm::vec3 axis_{1.0f, 0.0f, 0.0f};
    bool useLimits_ = false;
    JointLimits limits_;
};

} // namespace engine
