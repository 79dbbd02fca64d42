#pragma once

#include "PlumoGroomingTool/Shader/CullingTriangle.h"
#include "engine/gpu/ComputeKernel.h"

#include <cstdint>
#include <span>

namespace PlumoGroomingTool {

/// Kernel "BitonicSort" of "BitonicSort": one compare-and-swap step of a bitonic sorting network over the
/// first "count" keys of "Keys", for runs of "dim" keys and pairs "block" apart. Keys are ordered by the
/// `CullingTriangle::distance` of the record of "Values" they index, largest first (far to near, culled
/// triangles after the visible ones); keys from "trianglesCount" on are filler and go last; equal distances
/// keep the smaller key first. Groups of 256 threads in rows of 1024 groups (`MergeSortShaderUtil`).
class BitonicSortKernel : public engine::ComputeKernel {
public:
    BitonicSortKernel();
    void bind(engine::KernelBindings& bindings) override;
    void execute(const engine::KernelThread& thread) const override;

private:
    /// True when key `a` goes before key `b`.
    bool before(std::uint32_t a, std::uint32_t b) const;

    std::span<std::uint32_t> keys_;
    std::span<const CullingTriangle> values_;
    std::size_t count_ = 0;
    std::size_t realKeys_ = 0;
    std::size_t dim_ = 0;
    std::size_t block_ = 0;
};

} // namespace PlumoGroomingTool
