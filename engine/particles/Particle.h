#pragma once

#include <glm/glm.hpp>

namespace engine {

/// One live particle; position and velocity are in the system's simulation space.
struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec4 color{1.0f};
    float size = 1.0f;
    float startLifetime = 1.0f;
    float remainingLifetime = 1.0f;
};

} // namespace engine
