/*
 * Fills a distance grid with one start value, so that later writes meet no leftovers. Binding
 * fixes the cell count and each thread then writes only the cell of its own id, so threads need no
 * ordering.
 */
#include "PlumoGroomingTool/Shader/InitializeSignedDistanceFieldKernel.h"

#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "PlumoGroomingTool/Shader/SignedDistanceCell.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "engine/gpu/KernelBindings.h"

namespace PlumoGroomingTool {

InitializeSignedDistanceFieldKernel::InitializeSignedDistanceFieldKernel()
    : ComputeKernel(std::string(SDFColliderProperty::INITIALIZE_KERNEL), {CSThread::GROUP_SIZE_LARGE, 1, 1}) {
}

void InitializeSignedDistanceFieldKernel::bind(engine::KernelBindings& bindings) {
    field_ = bindings.buffer<std::uint32_t>(SDFColliderProperty::SIGNED_DISTANCE_FIELD);
    const SignedDistanceGrid grid = SignedDistanceGrid::fromBindings(bindings);
    // A grid that does not fit the buffer counts as zero cells, which turns every thread into a
    // no-op.
    cells_ = grid.fitsIn(field_.size(), bindings) ? grid.cellCount() : 0;
}

void InitializeSignedDistanceFieldKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t i = thread.dispatchThreadId.x;
    if (i < cells_) {
        field_[i] = SignedDistanceCell::FAR;
    }
}

} // namespace PlumoGroomingTool
