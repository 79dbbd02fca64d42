#pragma once

#include "engine/core/Component.h"

#include <glm/vec3.hpp>

namespace engine {

/// A directional light shining along its object's forward axis (+z). Lit programs use the first enabled
/// light on an active object, plus the scene-wide `ambient`; without any light a default one shines down
/// and forward.
class Light final : public Component {
public:
    glm::vec3 color{1.0f};
    float intensity = 1.0f;

    /// Light added to every lit surface from all around.
    static glm::vec3 ambient;
};

} // namespace engine
