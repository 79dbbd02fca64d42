#pragma once

#include <cstddef>
#include <glm/glm.hpp>
#include <type_traits>

namespace PlumoGroomingTool {

/// One vertex of the fur mesh, in the fur mesh's vertex layout (position, normal, tangent, float colour and
/// four UV sets in one stream): 88 bytes, little-endian, no gaps. Also the record of the fur export copy.
struct MeshBufferData {
    /// Position, in world space.
    glm::vec3 vertices{0.0f};
    /// Normal of the card.
    glm::vec3 normals{0.0f};
    /// Tangent; the strand runs along cross(normal, tangent.xyz) × tangent.w, root to tip.
    glm::vec4 tangents{0.0f};
    /// Colour (not read by the fur program).
    glm::vec4 colors{0.0f};
    /// Strand atlas coordinate (`TexCoord0`): the card's quadrant of the 2 × 2 atlas.
    glm::vec2 uv1{0.0f};
    /// Not read by the fur program.
    glm::vec2 uv2{0.0f};
    /// The strand's root texture coordinate on the source mesh (`TexCoord2`).
    glm::vec2 uv3{0.0f};
    /// Not read by the fur program.
    glm::vec2 uv4{0.0f};
};

static_assert(sizeof(MeshBufferData) == 88);
static_assert(std::is_standard_layout_v<MeshBufferData> && std::is_trivially_copyable_v<MeshBufferData>);
static_assert(offsetof(MeshBufferData, vertices) == 0);
static_assert(offsetof(MeshBufferData, normals) == 12);
static_assert(offsetof(MeshBufferData, tangents) == 24);
static_assert(offsetof(MeshBufferData, colors) == 40);
static_assert(offsetof(MeshBufferData, uv1) == 56);
static_assert(offsetof(MeshBufferData, uv2) == 64);
static_assert(offsetof(MeshBufferData, uv3) == 72);
static_assert(offsetof(MeshBufferData, uv4) == 80);

} // namespace PlumoGroomingTool
