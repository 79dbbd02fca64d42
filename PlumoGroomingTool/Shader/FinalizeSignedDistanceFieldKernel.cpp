#include "PlumoGroomingTool/Shader/FinalizeSignedDistanceFieldKernel.h"

#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "PlumoGroomingTool/Shader/SignedDistanceCell.h"
#include "PlumoGroomingTool/Shader/SignedDistanceGrid.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>
#include <bit>

namespace PlumoGroomingTool {

FinalizeSignedDistanceFieldKernel::FinalizeSignedDistanceFieldKernel()
    : ComputeKernel(std::string(SDFColliderProperty::FINALIZE_KERNEL), {CSThread::GROUP_SIZE_LARGE, 1, 1}) {}

void FinalizeSignedDistanceFieldKernel::bind(engine::KernelBindings& bindings) {
    field_ = bindings.buffer<std::uint32_t>(SDFColliderProperty::SIGNED_DISTANCE_FIELD);
    const SignedDistanceGrid grid = SignedDistanceGrid::fromBindings(bindings);
    cells_ = grid.fitsIn(field_.size(), bindings) ? grid.cellCount() : 0;
    bandWidth_ = static_cast<float>(SignedDistanceCell::BAND_CELLS) * grid.cellSize;
}

void FinalizeSignedDistanceFieldKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t i = thread.dispatchThreadId.x;
    if (i >= cells_) {
        return;
    }
    const std::uint32_t cell = field_[i];
    const float distance = std::min(SignedDistanceCell::distance(cell), bandWidth_);
    field_[i] = std::bit_cast<std::uint32_t>(SignedDistanceCell::isInside(cell) ? -distance : distance);
}

} // namespace PlumoGroomingTool
