#pragma once

#include "engine/physics/Collider.h"

namespace engine {

/// A capsule around `center` (object space) along one local axis. The radius is scaled by the larger of
/// the two other axes of the lossy scale, the height by the capsule's own axis; a capsule shorter than its
/// diameter is a sphere.
class CapsuleCollider final : public Collider {
public:
    const glm::vec3& center() const { return center_; }
    void setCenter(const glm::vec3& center) { center_ = center; }
    float radius() const { return radius_; }
    /// Negative radii are reported and ignored.
    void setRadius(float radius);
    /// Total height, caps included.
    float height() const { return height_; }
    /// Negative heights are reported and ignored.
    void setHeight(float height);
    /// Axis of the capsule: 0 = x, 1 = y, 2 = z.
    int direction() const { return direction_; }
    /// Values other than 0, 1 and 2 are reported and ignored.
    void setDirection(int direction);

    ColliderShape worldShape() const override;

private:
    glm::vec3 center_{0.0f};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

} // namespace engine
