/*
 * Records what callers ask of a body in plain members, without touching the simulation directly.
 * Velocities overwrite and raise a flag, while forces and torques add up in one slot per
 * ForceMode. Enabling registers the body with the PhysicsWorld, a friend class, and disabling
 * removes it.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

namespace engine {

void Rigidbody::setMass(float mass) {
    // The negated test also rejects NaN, which `mass <= 0.0f` would let through.
    if (!(mass > 0.0f)) {
        Log::warning(
            fmt::format("Rigidbody '{}': mass {} is not allowed; it stays {}.", name(), mass, mass_));
        return;
    }
    mass_ = mass;
}

void Rigidbody::setDrag(float drag) {
    drag_ = std::max(drag, 0.0f);
}

void Rigidbody::setAngularDrag(float drag) {
    angularDrag_ = std::max(drag, 0.0f);
}

void Rigidbody::setVelocity(const glm::vec3& velocity) {
    velocity_ = velocity;
    velocitySet_ = true;
}

void Rigidbody::setAngularVelocity(const glm::vec3& angularVelocity) {
    angularVelocity_ = angularVelocity;
    angularVelocitySet_ = true;
}

void Rigidbody::addForce(const glm::vec3& force, ForceMode mode) {
    if (!isKinematic_) {
        pendingForces_[static_cast<size_t>(mode)] += force;
    }
}

void Rigidbody::addTorque(const glm::vec3& torque, ForceMode mode) {
    if (!isKinematic_) {
        pendingTorques_[static_cast<size_t>(mode)] += torque;
    }
}

void Rigidbody::addExplosionForce(float force, const glm::vec3& position, float radius, float upwardsModifier,
                                  ForceMode mode) {
    const glm::vec3 centre = transform().position();
    const glm::vec3 away = centre - (position - glm::vec3(0.0f, upwardsModifier, 0.0f));
    const float distance = glm::distance(centre, position);
    // A zero direction cannot be normalized, so a body exactly at the lowered point gets no push.
    if ((radius > 0.0f && distance > radius) || glm::length(away) == 0.0f) {
        return;
    }
    // Distance runs to the true position, not the lowered one: force 100, radius 10 and distance 4
    // give 60.
    const float falloff = radius > 0.0f ? 1.0f - distance / radius : 1.0f;
    addForce(glm::normalize(away) * (force * falloff), mode);
}

void Rigidbody::wakeUp() {
    wakeRequested_ = true;
    sleeping_ = false;
}

void Rigidbody::onEnable() {
    detail::PhysicsWorld::get().add(*this);
}

void Rigidbody::onDisable() {
    // Uses `existing()` because `get()` could create a world just to leave it.
    if (auto* world = detail::PhysicsWorld::existing()) {
        world->remove(*this);
    }
}

} // namespace engine
