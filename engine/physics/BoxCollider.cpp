/*
 * Turns a box given in object space into a world-space shape, worked out anew from the transform
 * at each request.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace engine {

void BoxCollider::setSize(const glm::vec3& size) {
    // The test is negated so that a NaN size is refused too.
    if (!(size.x >= 0.0f && size.y >= 0.0f && size.z >= 0.0f)) {
        Log::warning(fmt::format("BoxCollider '{}': size ({}, {}, {}) is not allowed; it stays ({}, {}, {}).",
                                 name(), size.x, size.y, size.z, size_.x, size_.y, size_.z));
        return;
    }
    size_ = size;
}

ColliderShape BoxCollider::worldShape() const {
    const Transform& t = transform();
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Box;
    shape.position = t.transformPoint(center_);
    shape.rotation = t.rotation();
    // A mirrored scale is negative, hence `abs`: size 2 at scale -3 gives a half extent of 3.
    shape.halfExtents = glm::abs(size_ * t.lossyScale()) * 0.5f;
    return shape;
}

} // namespace engine
