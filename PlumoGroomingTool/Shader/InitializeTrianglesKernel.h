#pragma once

#include "PlumoGroomingTool/Shader/CullingTriangle.h"
#include "engine/gpu/ComputeKernel.h"

#include <cstdint>
#include <span>

namespace PlumoGroomingTool {

/// Kernel "Initialize" of "CullingComputeShader": fills record t of "triangles" with triangle t of
/// "meshIndexBuffer" (32-bit indices) and the number of its strand and, when "triangleCards" is bound, entry
/// t of it with the `CardBound` slot of the strand's card (`CardBound::slotOf` the block's first vertex). One
/// thread per triangle, groups of 256.
///
/// Strands own consecutive, equally sized vertex blocks per layer and their triangles follow each other in
/// the index list. A new strand starts where a triangle uses no vertex at or below the highest vertex of the
/// triangle before it; the strand number is the block's first vertex divided by the block size, which counts
/// the strands of a layer one by one.
class InitializeTrianglesKernel : public engine::ComputeKernel {
public:
    InitializeTrianglesKernel();
    void bind(engine::KernelBindings& bindings) override;
    void execute(const engine::KernelThread& thread) const override;

private:
    std::uint32_t lowest(std::size_t triangle) const;
    std::uint32_t highest(std::size_t triangle) const;
    /// True when `triangle` belongs to the same strand as the triangle before it.
    bool continuesStrand(std::size_t triangle) const;

    std::span<const std::uint32_t> indices_;
    std::span<CullingTriangle> triangles_;
    std::span<std::uint32_t> cards_;
    std::size_t count_ = 0;
};

} // namespace PlumoGroomingTool
