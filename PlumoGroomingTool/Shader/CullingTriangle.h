#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <type_traits>

namespace PlumoGroomingTool {

/// One fur triangle as the culling kernels keep it (20 bytes). "Initialize" fills the indices and the strand
/// number from the fur mesh's index buffer; "DistanceAndVisibility" writes the distance each frame.
struct CullingTriangle {
    /// The triangle's three vertex indices into the fur mesh.
    glm::uvec3 indices{0u};
    /// Number of the strand the triangle belongs to; consecutive strands of a layer have consecutive numbers.
    std::uint32_t strand = 0;
    /// Distance from the camera to the triangle's centre when it was last found visible; negative when it was
    /// culled.
    float distance = 0.0f;
};

static_assert(sizeof(CullingTriangle) == 20);
static_assert(std::is_standard_layout_v<CullingTriangle> && std::is_trivially_copyable_v<CullingTriangle>);
static_assert(offsetof(CullingTriangle, strand) == 12 && offsetof(CullingTriangle, distance) == 16);

} // namespace PlumoGroomingTool
