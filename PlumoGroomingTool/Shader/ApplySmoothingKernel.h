#pragma once

#include "PlumoGroomingTool/Shader/FurCreatorProperty.h"
#include "PlumoGroomingTool/Shader/GroomBrush.h"
#include "engine/gpu/ComputeKernel.h"

#include <span>

namespace PlumoGroomingTool {

/// Kernel "ApplySmoothingKernel" of "FurCreatorCompute", the second half of the smoothing brush: thread k
/// below the entry count (element 0 of "smoothSumBuffer", at most the list's room) moves the groom of entry k
/// of "smoothIndicesAndFalloffsRead" toward the averages of the sums by the entry's weight × "brushIntensity"
/// and derives its strand again. One thread per entry, groups of 512.
class ApplySmoothingKernel : public engine::ComputeKernel {
public:
    ApplySmoothingKernel();
    /// Resolves the dispatch's values, keywords and buffers (main thread).
    void bind(engine::KernelBindings& bindings) override;
    /// One invocation: the record (or entry) of its thread id.
    void execute(const engine::KernelThread& thread) const override;

private:
    GroomBrush brush_;
    bool isHairStrand_ = true;
    std::size_t entries_ = 0;
    std::span<const SmoothEntry> list_;
    std::span<const int> sums_;
    std::span<HairStrandStruct> strands_;
    std::span<StrandGroomStruct> grooms_;
    std::size_t count_ = 0;
};

} // namespace PlumoGroomingTool
