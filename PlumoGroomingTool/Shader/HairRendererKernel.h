#pragma once

#include "PlumoGroomingTool/Shader/HairSurfaceFrame.h"
#include "PlumoGroomingTool/Shader/RawVertexWriter.h"
#include "PlumoGroomingTool/Shader/SignedDistanceFieldSampler.h"
#include "PlumoGroomingTool/Shader/VerletLaneSolver.h"
#include "PlumoGroomingTool/Shader/VerletStrandSolver.h"
#include "PlumoGroomingTool/hair/HairStrandPointStruct.h"
#include "PlumoGroomingTool/runtime/MeshProperties.h"
#include "engine/gpu/ComputeKernel.h"

#include <glm/glm.hpp>
#include <span>

namespace PlumoGroomingTool {

/// Kernel "AllInOneKernel" of "HairRenderer": places, simulates, collides and draws curve hair in one
/// dispatch.
///
/// Each strand owns a block of "nearestPow" threads whose first "strandPointsCount" stand for its points;
/// the first thread of every `STRANDS_PER_INVOCATION`-th block runs that many strands from its own, their
/// steps side by side in SIMD lanes (`VerletLaneSolver`). Strand s owns points and nodes from s ×
/// "strandPointsCount". Per strand:
/// 1. Rest positions: with "IS_SKINNED", on the baked "sourceMesh" triangle of the point's `triangleIndices`
///    and `barycentricCoordinate`, the point's direction turned from the triangle normal by
///    `rotationDiffFromNormal`, `distanceToRoot` × "extraScale" from the root; else `barycentricCoordinate`
///    as an object-space position. Both through "localToWorldMatrix" (normals through
///    "objectRotationMatrix"). A point whose triangle lies outside the baked mesh collapses onto the object's
///    origin with no width.
/// 2. With "INITIALIZE_VERLET_NODES" the nodes ("verletNodes") are put at rest; with "VERLET_ENABLED" the
///    strand is stepped and collided (the step of `VerletStrandSolver` with the values of "StepAndSolve");
///    otherwise the nodes follow the rest positions exactly.
/// 3. Point i writes vertices 2i and 2i + 1 of "furMeshBuffer" (world space, "furMeshBufferStride" bytes
///    apart) on either side of its node, across the strand and facing "worldSpaceCameraPos", "strandsWidth"
///    × the point's "strandShapeBuffer" sample (× "extraScale" when skinned) apart. The normal blends the
///    source normal into the strip's own by "sourceMeshNormalToStrandNormalPercent"; the tangent runs
///    across the strip; uv1 runs along the opaque middle of the strand atlas's first strand, uv2 is
///    (side 0 or 1, place along the strand 0 root … 1 tip) like a card's, uv3 is the point's texture
///    coordinate; the colour is the point's "hairStrandColors" entry when the buffer is bound and holds one
///    (an override colour, which the fur material draws in place of the coat's), else zero.
class HairRendererKernel : public engine::ComputeKernel {
public:
    /// Points a strand may have.
    static constexpr int MAX_POINTS_PER_STRAND = 256;
    /// Strands one invocation runs.
    static constexpr std::size_t STRANDS_PER_INVOCATION = VerletLaneSolver::MAX_STRANDS;

    /// The kernel "AllInOneKernel", 256 threads per group.
    HairRendererKernel();
    /// Resolves the dispatch's buffers and values.
    void bind(engine::KernelBindings& bindings) override;
    /// Runs one strand on the first thread of its block.
    void execute(const engine::KernelThread& thread) const override;

private:
    /// World rest position of point `index` and the source normal there (zero when unskinned). `surface`
    /// holds the frame of the point before in the strand and is updated when this point's triangle differs.
    VerletRestPosition restPosition(std::size_t index, float along, HairSurfaceFrame& surface) const;
    void writeVertices(std::span<VerletNode> strand, std::span<const VerletRestPosition> rest,
                       std::size_t firstNode) const;

    std::span<const HairStrandPointStruct> points_;
    std::span<VerletNode> nodes_;
    std::span<const float> shape_;
    std::span<const glm::vec4> colors_;
    std::span<const MeshProperties> sourceMesh_;
    RawVertexWriter vertices_;
    SignedDistanceFieldSampler field_;
    VerletStrandSolver solver_;
    glm::mat4 localToWorld_{1.0f};
    glm::mat3 rotation_{1.0f};
    glm::vec3 camera_{0.0f};
    float width_ = 0.0f;
    float extraScale_ = 1.0f;
    float normalPercent_ = 0.0f;
    bool skinned_ = false;
    bool initialize_ = false;
    bool simulate_ = false;
    std::size_t strands_ = 0;
    std::size_t strandPoints_ = 0;
    std::size_t threadsPerStrand_ = 1;
};

} // namespace PlumoGroomingTool
