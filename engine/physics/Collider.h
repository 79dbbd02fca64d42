#pragma once

#include "engine/core/Component.h"
#include "engine/math/Geometry.h"
#include "engine/physics/ColliderShape.h"

namespace engine {

class Rigidbody;

/// Base of the shapes the physics world simulates and queries. A collider takes its object's world
/// placement and lossy scale and its object's layer (0..31). Without a rigidbody above it in the hierarchy
/// it is static (moved only by code); under one it is part of that body. A trigger is not simulated: it
/// reports overlaps with other colliders through `onTriggerEnter/Stay/Exit` on the components of both
/// objects.
class Collider : public Component {
public:
    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool trigger) { isTrigger_ = trigger; }

    /// The nearest active and enabled rigidbody on this object or above it, or null.
    Rigidbody* attachedRigidbody() const;
    /// World axis-aligned bounds of the shape as it stands now.
    Bounds bounds() const { return worldShape().bounds(); }
    /// The point of the collider nearest to `point` (see `ColliderShape::closestPoint`).
    glm::vec3 closestPoint(const glm::vec3& point) const { return worldShape().closestPoint(point); }
    /// The shape in world space, from the current placement.
    virtual ColliderShape worldShape() const = 0;

protected:
    Collider() = default;

private:
    void onEnable() override;
    void onDisable() override;

    bool isTrigger_ = false;
};

} // namespace engine
