#pragma once

#include <glm/glm.hpp>

namespace engine {

class Collider;

/// A particle hitting a collider, in world space.
struct ParticleCollisionEvent {
    glm::vec3 intersection{0.0f};
    glm::vec3 normal{0.0f};
    /// The particle's velocity when it hit.
    glm::vec3 velocity{0.0f};
    Collider* collider = nullptr;
};

} // namespace engine
