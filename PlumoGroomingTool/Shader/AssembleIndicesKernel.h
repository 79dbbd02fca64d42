#pragma once

#include "PlumoGroomingTool/Shader/CullingTriangle.h"
#include "engine/gpu/ComputeKernel.h"

#include <cstdint>
#include <span>

namespace PlumoGroomingTool {

/// Kernel "AssembleIndices" of "CullingComputeShader": writes the triangles of "triangles" in the order of
/// the sorted "Keys" to the start of "meshIndexBuffer", the first "numberOfVisibleTriangles" of them (the
/// sort puts the visible triangles first). One thread per visible triangle, groups of 256.
class AssembleIndicesKernel : public engine::ComputeKernel {
public:
    AssembleIndicesKernel();
    void bind(engine::KernelBindings& bindings) override;
    void execute(const engine::KernelThread& thread) const override;

private:
    std::span<std::uint32_t> indices_;
    std::span<const CullingTriangle> triangles_;
    std::span<const std::uint32_t> keys_;
    std::size_t count_ = 0;
};

} // namespace PlumoGroomingTool
