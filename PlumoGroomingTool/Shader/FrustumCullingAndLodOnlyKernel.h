#pragma once

#include "PlumoGroomingTool/Shader/CullingTriangle.h"
#include "PlumoGroomingTool/Shader/TriangleCuller.h"
#include "engine/gpu/ComputeKernel.h"

#include <cstdint>
#include <span>

namespace PlumoGroomingTool {

/// Kernel "FrustomCullingAndLodOnly" of "CullingComputeShader": for each of the first "trianglesCount"
/// records of "triangles", writes at the triangle's own place in "meshIndexBuffer" its indices when it is
/// visible (see `TriangleCuller`; with card culling the fur vertices are not read), else its first index
/// three times, which draws nothing. One thread per triangle, groups of 256.
class FrustumCullingAndLodOnlyKernel : public engine::ComputeKernel {
public:
    FrustumCullingAndLodOnlyKernel();
    void bind(engine::KernelBindings& bindings) override;
    void execute(const engine::KernelThread& thread) const override;
    /// A range reads and transforms each vertex its triangles share once, and tests each card once.
    void executeRange(std::uint32_t first, std::uint32_t last) const override;

private:
    /// How many triangles ahead of the one culled a range prefetches vertices.
    static constexpr std::size_t PREFETCH_AHEAD = 32;
    /// Culls triangle `t`.
    void cull(std::size_t t, TriangleCuller::VertexCache* cache, TriangleCuller::CardCache* cards) const;

    TriangleCuller culler_;
    std::span<std::uint32_t> indices_;
    std::span<const CullingTriangle> triangles_;
    std::size_t count_ = 0;
};

} // namespace PlumoGroomingTool
