#pragma once

#include <cstddef>
#include <glm/glm.hpp>
#include <type_traits>

namespace PlumoGroomingTool {

/// One simulated strand node: a row of a strand card, drawn by two fur-mesh vertices (node n owns vertices
/// 2n and 2n + 1). 64 bytes, little-endian, no gaps; the stride of the node buffer "verletNodes".
///
/// Only `position` and `previousPosition` carry over from one step to the next; "StepAndSolve" rewrites the
/// other fields every step. The fur-mesh kernel initialises a node with `atRest` while "INIT_VERLET" is on.
struct VerletNode {
    /// World-space position after the last step.
    glm::vec3 position{0.0f};
    /// Place along the strand: 0 at the root, 1 at the tip.
    float strandPosition = 0.0f;
    /// World-space position one step earlier; position − previousPosition is the node's velocity per step.
    glm::vec3 previousPosition{0.0f};
    /// 1 when the node follows its rest position exactly (the root and the nodes fixed after it), else 0.
    float pinned = 0.0f;
    /// Unit direction of the strand at the node.
    glm::vec3 tangent{0.0f};
    /// Half the card width at the node, in world units.
    float halfWidth = 0.0f;
    /// Normal written to the node's two vertices.
    glm::vec3 normal{0.0f};
    /// Rest distance to the node before it (0 at the root): the segment length the solver keeps.
    float restLength = 0.0f;

    /// A node standing still at `restPosition`.
    static constexpr VerletNode atRest(const glm::vec3& restPosition) {
        VerletNode node;
        node.position = restPosition;
        node.previousPosition = restPosition;
        return node;
    }
};

static_assert(sizeof(VerletNode) == 64);
static_assert(std::is_standard_layout_v<VerletNode> && std::is_trivially_copyable_v<VerletNode>);
static_assert(offsetof(VerletNode, position) == 0);
static_assert(offsetof(VerletNode, strandPosition) == 12);
static_assert(offsetof(VerletNode, previousPosition) == 16);
static_assert(offsetof(VerletNode, pinned) == 28);
static_assert(offsetof(VerletNode, tangent) == 32);
static_assert(offsetof(VerletNode, halfWidth) == 44);
static_assert(offsetof(VerletNode, normal) == 48);
static_assert(offsetof(VerletNode, restLength) == 60);

} // namespace PlumoGroomingTool
