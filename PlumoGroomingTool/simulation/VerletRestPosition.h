#pragma once

#include <cstddef>
#include <glm/glm.hpp>
#include <type_traits>

namespace PlumoGroomingTool {

/// The groomed (rest) state of one strand node, written every frame by the fur-mesh kernel (with
/// "VERLET_ENABLED") before the layer is stepped. 32 bytes, little-endian, no gaps; the stride of the rest
/// buffer "_RestPositions".
struct VerletRestPosition {
    /// World-space rest position: the middle of the node's two card vertices.
    glm::vec3 position{0.0f};
    /// How much wind moves the node: the strand's `windContribution` times the row's move weight (the
    /// card's move curve, 0 at the root row).
    float windWeight = 0.0f;
    /// World-space normal of the source mesh at the strand root.
    glm::vec3 sourceNormal{0.0f};
    /// Half the card width at the node, in world units.
    float halfWidth = 0.0f;
};

static_assert(sizeof(VerletRestPosition) == 32);
static_assert(std::is_standard_layout_v<VerletRestPosition> &&
              std::is_trivially_copyable_v<VerletRestPosition>);
static_assert(offsetof(VerletRestPosition, position) == 0);
static_assert(offsetof(VerletRestPosition, windWeight) == 12);
static_assert(offsetof(VerletRestPosition, sourceNormal) == 16);
static_assert(offsetof(VerletRestPosition, halfWidth) == 28);

} // namespace PlumoGroomingTool
