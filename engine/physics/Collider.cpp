/*
 * Keeps a collider registered with the physics world while it is enabled, and searches the
 * hierarchy upwards for the body it belongs to.
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Rigidbody* Collider::attachedRigidbody() const {
    for (const Transform* t = &transform(); t; t = t->parent()) {
        for (Rigidbody* body : t->gameObject().getComponents<Rigidbody>()) {
            if (body->isActiveAndEnabled()) {
                return body;
            }
        }
    }
    return nullptr;
}

void Collider::onEnable() {
    detail::PhysicsWorld::get().add(*this);
}

void Collider::onDisable() {
    // Disabling a collider must not create a world, as get() would.
    if (auto* world = detail::PhysicsWorld::existing()) {
        world->remove(*this);
    }
}

} // namespace engine
