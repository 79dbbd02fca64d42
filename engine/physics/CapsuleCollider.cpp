/*
 * Turns a capsule's settings into the world-space shape that physics works with. The setters keep
 * the old value when they refuse a new one, and worldShape combines the kept values with the
 * Transform on each call, so nothing is cached.
 */
#include "engine/physics/CapsuleCollider.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"

#include <algorithm>

namespace engine {

void CapsuleCollider::setRadius(float radius) {
    // The negated comparison also refuses NaN, which `radius < 0` would let through.
    if (!(radius >= 0.0f)) {
        Log::warning(fmt::format("CapsuleCollider '{}': radius {} is not allowed; it stays {}.", name(),
                                 radius, radius_));
        return;
    }
    radius_ = radius;
}

void CapsuleCollider::setHeight(float height) {
    if (!(height >= 0.0f)) {
        Log::warning(fmt::format("CapsuleCollider '{}': height {} is not allowed; it stays {}.", name(),
                                 height, height_));
        return;
    }
    height_ = height;
}

void CapsuleCollider::setDirection(int direction) {
    if (direction < 0 || direction > 2) {
        Log::warning(fmt::format("CapsuleCollider '{}': direction {} is not 0, 1 or 2; it stays {}.", name(),
                                 direction, direction_));
        return;
    }
    direction_ = direction;
}

ColliderShape CapsuleCollider::worldShape() const {
    const Transform& t = transform();
    const glm::vec3 scale = glm::abs(t.lossyScale());
    // The radius follows the larger of the two axes across the capsule, the height its own axis.
    const float radiusScale = std::max(scale[(direction_ + 1) % 3], scale[(direction_ + 2) % 3]);
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Capsule;
    shape.position = t.transformPoint(center_);
    shape.rotation = t.rotation();
    shape.radius = radius_ * radiusScale;
    // With direction 1 and scale (4, 1, 1), radius 0.5 becomes 2 while height 2 stays 2, so the
    // height is raised to 4 and the shape is a sphere.
    shape.height = std::max(height_ * scale[direction_], 2.0f * shape.radius);
    shape.axis = direction_;
    return shape;
}

} // namespace engine
