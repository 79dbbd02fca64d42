#pragma once

#include "PlumoGroomingTool/Shader/CullingTriangle.h"
#include "engine/gpu/ComputeKernel.h"

#include <cstdint>
#include <span>

namespace PlumoGroomingTool {

/// Kernel "AssembleVisibleTrianglesIndices" of "CullingComputeShader": writes the first
/// "numberOfVisibleTriangles" records of "visibleTrianglesRead", in append order, to the start of
/// "meshIndexBuffer". One thread per visible triangle, groups of 256.
class AssembleVisibleTrianglesIndicesKernel : public engine::ComputeKernel {
public:
    AssembleVisibleTrianglesIndicesKernel();
    void bind(engine::KernelBindings& bindings) override;
    void execute(const engine::KernelThread& thread) const override;

private:
    std::span<std::uint32_t> indices_;
    std::span<const CullingTriangle> visible_;
    std::size_t count_ = 0;
};

} // namespace PlumoGroomingTool
