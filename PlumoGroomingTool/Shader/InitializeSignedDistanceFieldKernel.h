#pragma once

#include "PlumoGroomingTool/Shader/SignedDistanceGrid.h"
#include "engine/gpu/ComputeKernel.h"

#include <cstdint>
#include <span>

namespace PlumoGroomingTool {

/// Kernel "InitializeSignedDistanceField" of "SDFColliderCompute": resets every cell of the grid in
/// "g_SignedDistanceField" to far and outside. One thread per cell, groups of 1024.
class InitializeSignedDistanceFieldKernel : public engine::ComputeKernel {
public:
    InitializeSignedDistanceFieldKernel();
    void bind(engine::KernelBindings& bindings) override;
    void execute(const engine::KernelThread& thread) const override;

private:
    std::span<std::uint32_t> field_;
    std::size_t cells_ = 0;
};

} // namespace PlumoGroomingTool
