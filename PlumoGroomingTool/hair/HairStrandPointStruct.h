#pragma once

#include <cstddef>
#include <glm/glm.hpp>
#include <type_traits>

namespace PlumoGroomingTool {

/// The kernel record of one curve-hair point ("hairStrandPoints"): 48 bytes, little-endian, no gaps. The same
/// fields in the same order as `HairStrandPoint`.
struct HairStrandPointStruct {
    /// Skinned: barycentric weights on the source triangle. Unskinned: the point's object-space position.
    glm::vec3 barycentricCoordinate{0.0f};
    /// Skinned: the source vertex indices of that triangle, as floats. Unskinned: zero.
    glm::vec3 triangleIndices{0.0f};
    /// Skinned: the rotation (axis × angle in radians, in the triangle's surface frame) that turns the
    /// triangle's normal into the direction from the strand root to the point. Unskinned: zero.
    glm::vec3 rotationDiffFromNormal{0.0f};
    /// Skinned: world distance from the strand root when the curves were bound. Unskinned: 0.
    float distanceToRoot = 0.0f;
    /// Texture coordinate of the point.
    glm::vec2 uv{0.0f};
};

static_assert(sizeof(HairStrandPointStruct) == 48);
static_assert(std::is_standard_layout_v<HairStrandPointStruct> &&
              std::is_trivially_copyable_v<HairStrandPointStruct>);
static_assert(offsetof(HairStrandPointStruct, barycentricCoordinate) == 0);
static_assert(offsetof(HairStrandPointStruct, triangleIndices) == 12);
static_assert(offsetof(HairStrandPointStruct, rotationDiffFromNormal) == 24);
static_assert(offsetof(HairStrandPointStruct, distanceToRoot) == 36);
static_assert(offsetof(HairStrandPointStruct, uv) == 40);

} // namespace PlumoGroomingTool
