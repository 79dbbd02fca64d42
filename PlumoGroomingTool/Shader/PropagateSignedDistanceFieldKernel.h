#pragma once

#include "PlumoGroomingTool/Shader/SignedDistanceGrid.h"
#include "engine/gpu/ComputeKernel.h"

#include <cstdint>
#include <span>

namespace PlumoGroomingTool {

/// Kernel "PropagateSignedDistanceField" of "SDFColliderCompute": one pass of a separable Euclidean distance
/// transform along the axis "g_PropagationAxis", one thread per grid row along it. Dispatched once per axis
/// (x, then y, then z) between the construct and finalise kernels, it leaves in "g_DistanceEstimate" the
/// squared distance of every cell to the nearest seed cell (a cell the surface passes near, see
/// `SignedDistanceCell::SEED_CELLS`) plus that seed's own squared distance. The x pass takes its seeds from
/// "g_SignedDistanceField"; the later passes read the pass before's estimate from
/// "g_PreviousDistanceEstimate" (a buffer of their own, so that no row reads cells another row writes). Each
/// row is written by its own thread only. Groups of 64 rows, so that every core gets rows.
class PropagateSignedDistanceFieldKernel : public engine::ComputeKernel {
public:
    /// Rows per thread group.
    static constexpr int GROUP_SIZE = 64;

    PropagateSignedDistanceFieldKernel();
    void bind(engine::KernelBindings& bindings) override;
    void execute(const engine::KernelThread& thread) const override;

private:
    SignedDistanceGrid grid_;
    std::span<const std::uint32_t> field_;
    std::span<const float> previous_;
    std::span<float> estimate_;
    int axis_ = 0;
    std::size_t rows_ = 0;
    float seedDistance_ = 0.0f;
};

} // namespace PlumoGroomingTool
