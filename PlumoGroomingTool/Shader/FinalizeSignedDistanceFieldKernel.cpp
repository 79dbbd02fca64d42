/*
 * Converts the distance field in place from packed cell words to signed floats kept in the same
 * 32-bit words. It must therefore run once, after everything that writes packed cells, since a
 * second run would decode float bits as a cell. `bind` reduces the cell count to 0 when a buffer
 * does not fit the grid, which turns each thread into a no-op.
 */
#include "PlumoGroomingTool/Shader/FinalizeSignedDistanceFieldKernel.h"

#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "PlumoGroomingTool/Shader/SignedDistanceCell.h"
#include "PlumoGroomingTool/Shader/SignedDistanceGrid.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

namespace PlumoGroomingTool {

FinalizeSignedDistanceFieldKernel::FinalizeSignedDistanceFieldKernel()
    : ComputeKernel(std::string(SDFColliderProperty::FINALIZE_KERNEL), {CSThread::GROUP_SIZE_LARGE, 1, 1}) {}

void FinalizeSignedDistanceFieldKernel::bind(engine::KernelBindings& bindings) {
    field_ = bindings.buffer<std::uint32_t>(SDFColliderProperty::SIGNED_DISTANCE_FIELD);
    const SignedDistanceGrid grid = SignedDistanceGrid::fromBindings(bindings);
    cells_ = grid.fitsIn(field_.size(), bindings) ? grid.cellCount() : 0;
    bandWidth_ = static_cast<float>(SignedDistanceCell::BAND_CELLS) * grid.cellSize;
    // Drops the view of an earlier dispatch, because `execute` takes an empty span to mean that no
    // estimate is bound.
    estimate_ = {};
    if (bindings.hasBuffer(SDFColliderProperty::DISTANCE_ESTIMATE)) {
        estimate_ = bindings.buffer<const float>(SDFColliderProperty::DISTANCE_ESTIMATE);
        if (!grid.fitsIn(estimate_.size(), bindings)) {
            cells_ = 0;
        }
    }
}

void FinalizeSignedDistanceFieldKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t i = thread.dispatchThreadId.x;
    if (i >= cells_) {
        return;
    }
    const std::uint32_t cell = field_[i];
    float distance = SignedDistanceCell::isReached(cell) ? SignedDistanceCell::distance(cell) : FLT_MAX;
    // An unreached cell holds FLT_MAX and so comes here too. The estimate is a squared distance,
    // hence the root: with a band width of 0.2, a stored 0.3 and an estimate of 0.04 give 0.2,
    // while an estimate of 0.25 (root 0.5) leaves 0.3.
    if (distance > bandWidth_) {
        // Beyond the band the triangles' distances are incomplete: the transform from the seeds tells.
        distance = std::min(distance, estimate_.empty() ? bandWidth_ : std::sqrt(estimate_[i]));
    }
    // The sign comes from the inside flag alone, so cells no triangle reached get one as well. The
    // bit cast keeps the float's exact bits, where a numeric conversion would lose fraction and
    // sign.
    field_[i] = std::bit_cast<std::uint32_t>(SignedDistanceCell::isInside(cell) ? -distance : distance);
}

} // namespace PlumoGroomingTool
