#pragma once

#include "PlumoGroomingTool/Shader/CullingTriangle.h"
#include "PlumoGroomingTool/Shader/TriangleCuller.h"
#include "engine/gpu/AppendBufferView.h"
#include "engine/gpu/ComputeKernel.h"

#include <span>

namespace PlumoGroomingTool {

/// Kernel "DistanceAndVisibility" of "CullingComputeShader": for each of the first "trianglesCount" records
/// of "triangles", stores the triangle's camera distance (negative when it is culled, see `TriangleCuller`)
/// and appends each visible triangle to "visibleTriangles". With card culling, a triangle of a culled card is
/// culled without reading its vertices, and the others are tested (and their distances taken) one by one, so
/// the results are those of the per-triangle test. One thread per triangle, groups of 256.
class DistanceAndVisibilityKernel : public engine::ComputeKernel {
public:
    DistanceAndVisibilityKernel();
    void bind(engine::KernelBindings& bindings) override;
    void execute(const engine::KernelThread& thread) const override;
    /// A range reads and transforms each vertex its triangles share once and appends its visible
    /// triangles in batches (the order of the appended triangles is free, as for single invocations).
    void executeRange(std::uint32_t first, std::uint32_t last) const override;

private:
    /// Tests triangle `t`.
    void test(std::size_t t) const;

    TriangleCuller culler_;
    std::span<CullingTriangle> triangles_;
    engine::AppendBufferView<CullingTriangle> visible_;
    std::size_t count_ = 0;
};

} // namespace PlumoGroomingTool
