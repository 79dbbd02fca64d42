#pragma once

#include <glm/glm.hpp>

namespace engine {

/// Up to four bones that move a vertex, with their weights (unused slots have weight 0). Weights of a vertex
/// normally sum to 1.
struct BoneWeight {
    glm::ivec4 boneIndex{0};
    glm::vec4 weight{0.0f};

    bool operator==(const BoneWeight&) const = default;
};

} // namespace engine
