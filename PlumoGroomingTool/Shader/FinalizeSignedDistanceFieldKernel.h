#pragma once

#include "engine/gpu/ComputeKernel.h"

#include <cstdint>
#include <span>

namespace PlumoGroomingTool {

/// Kernel "FinalizeSignedDistanceField" of "SDFColliderCompute": turns every cell of the grid into its
/// signed distance (a float, negative inside): the exact distance within the band of cells around the
/// triangles, beyond it the distance from "g_DistanceEstimate" (when bound; else the band width). One thread
/// per cell, groups of 1024.
class FinalizeSignedDistanceFieldKernel : public engine::ComputeKernel {
public:
    FinalizeSignedDistanceFieldKernel();
    void bind(engine::KernelBindings& bindings) override;
    void execute(const engine::KernelThread& thread) const override;

private:
    std::span<std::uint32_t> field_;
    std::span<const float> estimate_;
    std::size_t cells_ = 0;
    float bandWidth_ = 0.0f;
};

} // namespace PlumoGroomingTool
