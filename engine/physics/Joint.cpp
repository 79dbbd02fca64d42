/*
 * Stores the settings common to all joints and registers the joint while it is enabled. Each
 * setter must end in changed(): the physics world compares the version number to decide on a
 * rebuild, and without it a built constraint would keep the old values.
 */
#include "engine/physics/Joint.h"

#include "engine/physics/PhysicsWorld.h"

namespace engine {

void Joint::setConnectedBody(Rigidbody* body) {
    connectedBody_ = body;
    changed();
}

void Joint::setAnchor(const glm::vec3& anchor) {
    anchor_ = anchor;
    changed();
}

void Joint::setConnectedAnchor(const glm::vec3& anchor) {
    connectedAnchor_ = anchor;
    changed();
}

void Joint::setAutoConfigureConnectedAnchor(bool autoConfigure) {
    autoConfigureConnectedAnchor_ = autoConfigure;
    changed();
}

void Joint::setEnableCollision(bool enable) {
    enableCollision_ = enable;
    changed();
}

void Joint::onEnable() {
    detail::PhysicsWorld::get().add(*this);
}

void Joint::onDisable() {
    if (auto* world = detail::PhysicsWorld::existing()) {
        world->remove(*this);
    }
}

} // namespace engine
