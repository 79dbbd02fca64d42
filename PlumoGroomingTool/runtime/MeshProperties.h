#pragma once

#include <cstddef>
#include <glm/glm.hpp>
#include <type_traits>

namespace PlumoGroomingTool {

/// One baked source-mesh vertex, and one ray-cast hit: 40 bytes, little-endian, no gaps. A record whose
/// position is the zero vector stands for an empty ray-cast slot.
struct MeshProperties {
    /// Position of the vertex or hit, in world space.
    glm::vec3 sourceVertex{0.0f};
    /// Normal there, in world space.
    glm::vec3 sourceNormal{0.0f};
    /// w = handedness.
    glm::vec4 sourceTangent{0.0f};

    /// A record with every float 0.
    static constexpr MeshProperties zero() { return {}; }
};

static_assert(sizeof(MeshProperties) == 40);
static_assert(std::is_standard_layout_v<MeshProperties> && std::is_trivially_copyable_v<MeshProperties>);
static_assert(offsetof(MeshProperties, sourceVertex) == 0);
static_assert(offsetof(MeshProperties, sourceNormal) == 12);
static_assert(offsetof(MeshProperties, sourceTangent) == 24);

} // namespace PlumoGroomingTool
