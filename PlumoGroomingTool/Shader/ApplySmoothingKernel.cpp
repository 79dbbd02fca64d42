/*
 * Moves the grooms listed by an earlier pass toward the averages held in the integer sums, then
 * rebuilds the strands from them. bind takes the entry count from the sums themselves, so the pass
 * that fills the list and the sums has to be complete before this dispatch.
 */
#include "PlumoGroomingTool/Shader/ApplySmoothingKernel.h"

#include "PlumoGroomingTool/runtime/CSThread.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>

namespace PlumoGroomingTool {

ApplySmoothingKernel::ApplySmoothingKernel()
    : ComputeKernel(std::string(FurCreatorProperty::APPLY_SMOOTHING_KERNEL),
                    {CSThread::GROUP_SIZE_EDITOR, 1, 1}) {}

void ApplySmoothingKernel::bind(engine::KernelBindings& bindings) {
    using P = FurCreatorProperty;
    brush_ = GroomBrush::fromBindings(bindings);
    isHairStrand_ = bindings.isKeywordEnabled(P::IS_HAIR_STRAND);
    list_ = bindings.buffer<const SmoothEntry>(P::SMOOTH_INDICES_AND_FALLOFFS_READ);
    sums_ = bindings.buffer<const int>(P::SMOOTH_SUM_BUFFER);
    strands_ = bindings.buffer<HairStrandStruct>(P::STRAND_PROPERTIES);
    grooms_ = bindings.buffer<StrandGroomStruct>(P::STRAND_GROOMS_BUFFER);
    bindings.buffer<const MeshProperties>(P::SOURCE_MESH);
    // Checked before sums_[0] is read below, and it also covers the sums handed to
    // GroomBrush::smooth.
    if (sums_.size() < static_cast<std::size_t>(P::SMOOTH_SUM_COUNT)) {
        bindings.fail("\"smoothSumBuffer\" holds fewer than 7 sums");
        return;
    }
    entries_ = std::min(static_cast<std::size_t>(std::max(sums_[0], 0)), list_.size());
    const auto requested =
        static_cast<std::size_t>(std::max(bindings.getInt(P::CURRENT_LAYER_STRANDS_COUNT), 0));
    // The smallest of the three sizes lets one index test in execute guard both the strand and the
    // groom.
    count_ = std::min({requested, strands_.size(), grooms_.size()});
}

void ApplySmoothingKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t k = thread.dispatchThreadId.x;
    if (k >= entries_) {
        return;
    }
    const SmoothEntry& entry = list_[k];
    // The sign is tested first, since a negative index would turn into a huge value in the cast.
    if (entry.index < 0 || static_cast<std::size_t>(entry.index) >= count_) {
        return;
    }
    const auto i = static_cast<std::size_t>(entry.index);
    // The intensity is clamped to 0 … 1: a falloff of 0.5 at intensity 2 still gives a weight of
    // 0.5.
    const StrandGroomStruct groom =
        GroomBrush::smooth(grooms_[i], entry.falloff * std::clamp(brush_.brushIntensity, 0.0f, 1.0f), sums_);
    grooms_[i] = groom;
    strands_[i] = brush_.derive(groom, strands_[i], isHairStrand_);
}

} // namespace PlumoGroomingTool
