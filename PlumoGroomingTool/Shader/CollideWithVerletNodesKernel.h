#pragma once

#include "PlumoGroomingTool/Shader/FurVertexView.h"
#include "PlumoGroomingTool/Shader/SignedDistanceFieldSampler.h"
#include "PlumoGroomingTool/simulation/VerletNode.h"
#include "engine/gpu/ComputeKernel.h"

#include <span>

namespace PlumoGroomingTool {

/// Kernel "CollideWithVerletNodesKernel" of "SDFColliderCompute": one thread per node of "verletNodes" (at
/// most "nodesCount"). A free node closer than "collisionMargin" to the surface of the field
/// "g_SignedDistanceField_read_only" (or inside it) is pushed out to the margin, and its two fur-mesh
/// vertices in "furMeshBuffer" ("furMeshBufferStride" bytes each) move with it. With
/// "USE_FORWARD_COLLISION" the node also loses its velocity into the surface. Pinned nodes stay on their
/// roots; a field of fewer than 2 cells along an axis pushes nothing. Groups of 1024. Its GL source is
/// "CollideWithVerletNodesKernel.comp".
class CollideWithVerletNodesKernel : public engine::ComputeKernel {
public:
    CollideWithVerletNodesKernel();
    void bind(engine::KernelBindings& bindings) override;
    void execute(const engine::KernelThread& thread) const override;

private:
    std::span<VerletNode> nodes_;
    FurVertexView vertices_;
    SignedDistanceFieldSampler field_;
    std::size_t count_ = 0;
    float margin_ = 0.0f;
    bool forward_ = false;
};

} // namespace PlumoGroomingTool
