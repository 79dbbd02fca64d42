#pragma once

#include "PlumoGroomingTool/Shader/CardBound.h"
#include "PlumoGroomingTool/Shader/FurVertexView.h"
#include "PlumoGroomingTool/Shader/SignedDistanceFieldSampler.h"
#include "PlumoGroomingTool/Shader/VerletLaneSolver.h"
#include "PlumoGroomingTool/Shader/VerletStrandSolver.h"
#include "engine/gpu/ComputeKernel.h"

#include <glm/glm.hpp>
#include <span>

namespace PlumoGroomingTool {

/// Kernel "StepAndSolve" of "VerletSimulation": steps, relaxes and collides the strands of one fur layer,
/// then lays the layer's fur-mesh vertices onto the simulated strands.
///
/// The dispatch has a block of "nearestPow" threads per strand; the kernel spreads batches of
/// `STRANDS_PER_INVOCATION` guide strands evenly over it, one batch per invocation, and the others have
/// nothing to do. A batch runs in the SIMD lanes of `VerletLaneSolver`. With "guideStride" k > 1 only every
/// k-th strand of the layer is a guide and is simulated; the invocation of a guide also moves the k − 1
/// strands after it by the guide's displacement from rest (`VerletLaneSolver::follow`). Strand s of the layer
/// owns the "strandPointsCount" nodes from "layerVertexStartIndex" + s × "strandPointsCount" (a node index)
/// and node n the fur-mesh vertices 2n and 2n + 1, the two columns of its card row. Those vertices are placed
/// on either side of the node, across the strand and facing "worldSpaceCameraPos", half the rest width away;
/// their normal blends the source-mesh normal into the strand's own (facing the camera) by
/// "sourceMeshNormalToStrandNormalPercent", and their tangent runs across the card. Colours and texture
/// coordinates stay as the fur-mesh kernel wrote them. When "cardBounds" is bound, each strand's card bound
/// (`CardBound`, at the slot of the card's first vertex) is written with its vertices.
///
/// Values: "verletNodes", "_RestPositions", "furMeshBuffer" (buffers), "furMeshBufferStride",
/// "verletNodesCount", "layerStrandsCount", "worldSpaceCameraPos", "_Gravity", "_Decay", "deltaTime",
/// "stepSize", "solverIterations", "guideStride", "shapeConstraintRoot", "shapeConstraintTip",
/// "numberOfFixedNodesInStrand", the wind values and, with "HAS_COLLIDERS", "ColliderBuffer" and
/// "CollidersCount"; with "COLLIDE_WITH_SOURCE_MESH", the grid, "g_SignedDistanceField_read_only" (when
/// bound), "g_FieldFromWorld" and "collisionMargin" (the margin of the colliders too);
/// "USE_FORWARD_COLLISION".
///
/// Its GL source, "StepAndSolve.comp", runs one guide strand and its followers per invocation.
class StepAndSolveKernel : public engine::ComputeKernel {
public:
    StepAndSolveKernel();
    void bind(engine::KernelBindings& bindings) override;
    void execute(const engine::KernelThread& thread) const override;
    /// The batches of the invocations [first, last), skipping the empty invocations between them.
    void executeRange(std::uint32_t first, std::uint32_t last) const override;

    /// Guide strands one invocation simulates (one SIMD batch).
    static constexpr std::size_t STRANDS_PER_INVOCATION = VerletLaneSolver::MAX_STRANDS;

private:
    /// Steps batch `batch` (the invocation batch × spacing) and lays its cards.
    void solveBatch(std::size_t batch) const;
    /// Places the two vertices of node `index` across its card along `side`, with the node's normal.
    void writeCardRow(const VerletNode& node, const glm::vec3& side, std::size_t index,
                      CardBoundBuilder& bound) const;

    std::span<VerletNode> nodes_;
    std::span<const VerletRestPosition> rest_;
    FurVertexView vertices_;
    std::span<CardBound> bounds_;
    SignedDistanceFieldSampler field_;
    VerletStrandSolver solver_;
    glm::vec3 camera_{0.0f};
    float normalPercent_ = 0.0f;
    std::size_t nodeCount_ = 0;
    std::size_t layerStart_ = 0;
    std::size_t strands_ = 0;
    std::size_t strandPoints_ = 0;
    std::size_t guideStride_ = 1;
    std::size_t guides_ = 0;
    std::size_t batches_ = 0;
    std::size_t batchSpacing_ = 1;
};

} // namespace PlumoGroomingTool
