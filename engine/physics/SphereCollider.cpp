/*
 * Converts the sphere's object-space centre and radius into the world-space shape.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"

#include <algorithm>

namespace engine {

void SphereCollider::setRadius(float radius) {
    // The negated comparison also rejects NaN, for which every ordered comparison is false; zero
    // passes.
    if (!(radius >= 0.0f)) {
        Log::warning(fmt::format("SphereCollider '{}': radius {} is not allowed; it stays {}.", name(),
                                 radius, radius_));
        return;
    }
    radius_ = radius;
}

ColliderShape SphereCollider::worldShape() const {
    const Transform& t = transform();
    const glm::vec3 scale = glm::abs(t.lossyScale());
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Sphere;
    shape.position = t.transformPoint(center_);
    shape.rotation = t.rotation();
    // Radius 0.5 under scale (1, -3, 2) gives 1.5.
    shape.radius = radius_ * std::max({scale.x, scale.y, scale.z});
    return shape;
}

} // namespace engine
