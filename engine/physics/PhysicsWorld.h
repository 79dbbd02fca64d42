#pragma once

#include "engine/math/Geometry.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/TriggerContacts.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

namespace engine {
class Collider;
class Joint;
class Rigidbody;
} // namespace engine

namespace engine::detail {

/// The simulation behind colliders, rigidbodies and joints (not part of the public API; see `Physics`).
/// Components register while they are active and enabled; each step mirrors their state into the
/// simulation, advances it and writes the results back.
class PhysicsWorld {
public:
    /// The world of the running application: made on first use, made afresh for a new application.
    static PhysicsWorld& get();
    /// The world if there is one, as it is (for components that leave it).
    static PhysicsWorld* existing();

    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void add(Collider& collider);
    void remove(Collider& collider);
    void add(Rigidbody& body);
    void remove(Rigidbody& body);
    void add(Joint& joint);
    void remove(Joint& joint);

    glm::vec3 gravity() const;
    void setGravity(const glm::vec3& gravity);
    bool queriesHitTriggers() const { return queriesHitTriggers_; }
    void setQueriesHitTriggers(bool hit) { queriesHitTriggers_ = hit; }

    /// One physics step of `dt` seconds: sync, simulate, write back, trigger contacts.
    void step(float dt);
    /// Hits of the ray, nearest first: only the nearest one, or the nearest on every collider (`all`).
    std::vector<RaycastHit> raycast(const Ray& ray, float maxDistance, std::uint32_t layerMask,
                                    bool hitTriggers, bool all);

private:
    struct State;

    PhysicsWorld();

    std::unique_ptr<State> state_;
    TriggerContacts triggers_;
    std::uint64_t generation_;
    bool queriesHitTriggers_ = false;
};

} // namespace engine::detail
