#pragma once

#include <cstddef>
#include <glm/glm.hpp>
#include <type_traits>

namespace PlumoGroomingTool {

/// One baked card-mesh vertex, the 64-byte record that the card bake ("MeshBakerFull") writes and the strand
/// kernel reads; no other code sees it. Little-endian, no gaps:
///
/// | offset | bytes | field      | content                                                        |
/// |--------|-------|------------|----------------------------------------------------------------|
/// | 0      | 12    | `position` | card-space position: x 0, y height (0 … 0.12), z across         |
/// | 12     | 12    | `normal`   | normal                                                         |
/// | 24     | 16    | `tangent`  | tangent, w = handedness                                        |
/// | 40     | 16    | `color`    | (move weight, row index, 0, 1): the card's vertex colour        |
/// | 56     | 8     | `uv`       | first UV set: one quadrant (x / 2, y / 2); the second set is 2 × `uv` |
struct CardVertex {
    /// `position` in the table above.
    glm::vec3 position{0.0f};
    /// `normal` in the table above.
    glm::vec3 normal{0.0f};
    /// `tangent` in the table above.
    glm::vec4 tangent{0.0f};
    /// `color` in the table above.
    glm::vec4 color{0.0f};
    /// `uv` in the table above.
    glm::vec2 uv{0.0f};
};

static_assert(sizeof(CardVertex) == 64);
static_assert(std::is_standard_layout_v<CardVertex> && std::is_trivially_copyable_v<CardVertex>);
static_assert(offsetof(CardVertex, position) == 0);
static_assert(offsetof(CardVertex, normal) == 12);
static_assert(offsetof(CardVertex, tangent) == 24);
static_assert(offsetof(CardVertex, color) == 40);
static_assert(offsetof(CardVertex, uv) == 56);

} // namespace PlumoGroomingTool
