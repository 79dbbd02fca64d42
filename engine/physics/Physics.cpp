/*
 * Static front of the physics world: every call goes through PhysicsWorld::get(), which makes the
 * world when there is none, so even reading a setting can create it. The settings live in that
 * world and not here. The ray queries resolve the trigger option first and then differ only in
 * asking for one hit or for all.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/PhysicsWorld.h"

namespace engine {
namespace {

// UseGlobal leaves the switch and reads the world's setting at the moment of the query.
bool hitsTriggers(QueryTriggerInteraction triggers) {
    switch (triggers) {
    case QueryTriggerInteraction::Ignore:
        return false;
    case QueryTriggerInteraction::Collide:
        return true;
    case QueryTriggerInteraction::UseGlobal:
        break;
    }
    return Physics::queriesHitTriggers();
}

} // namespace

glm::vec3 Physics::gravity() {
    return detail::PhysicsWorld::get().gravity();
}

void Physics::setGravity(const glm::vec3& gravity) {
    detail::PhysicsWorld::get().setGravity(gravity);
}

bool Physics::queriesHitTriggers() {
    return detail::PhysicsWorld::get().queriesHitTriggers();
}

void Physics::setQueriesHitTriggers(bool hit) {
    detail::PhysicsWorld::get().setQueriesHitTriggers(hit);
}

std::optional<RaycastHit> Physics::raycast(const Ray& ray, float maxDistance, std::uint32_t layerMask,
                                           QueryTriggerInteraction triggers) {
    auto hits =
        detail::PhysicsWorld::get().raycast(ray, maxDistance, layerMask, hitsTriggers(triggers), false);
    // With `all` false the world returns at most one hit, so the front one is the nearest.
    if (hits.empty()) {
        return std::nullopt;
    }
    return hits.front();
}

std::vector<RaycastHit> Physics::raycastAll(const Ray& ray, float maxDistance, std::uint32_t layerMask,
                                            QueryTriggerInteraction triggers) {
    return detail::PhysicsWorld::get().raycast(ray, maxDistance, layerMask, hitsTriggers(triggers), true);
}

} // namespace engine
