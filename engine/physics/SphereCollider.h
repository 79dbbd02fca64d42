#pragma once

#include "engine/physics/Collider.h"

namespace engine {

/// A sphere around `center` (object space). The radius is scaled by the largest axis of the lossy scale.
class SphereCollider final : public Collider {
public:
    const glm::vec3& center() const { return center_; }
    void setCenter(const glm::vec3& center) { center_ = center; }
    float radius() const { return radius_; }
    /// Negative radii are reported and ignored.
    void setRadius(float radius);

    ColliderShape worldShape() const override;

private:
    glm::vec3 center_{0.0f};
    float radius_ = 0.5f;
};

} // namespace engine
