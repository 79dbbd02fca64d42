#pragma once

#include "engine/core/Ref.h"

#include <glm/glm.hpp>

namespace engine {

class Collider;

/// Where a ray met a collider.
struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f}; ///< unit surface normal facing the ray's origin
    float distance = 0.0f;  ///< from the ray's origin along its direction
    Ref<Collider> collider;
    int triangleIndex = -1;       ///< mesh colliders: the triangle hit; -1 otherwise
    glm::vec2 textureCoord{0.0f}; ///< mesh colliders: UV0 interpolated at the hit; (0, 0) otherwise
};

} // namespace engine
