#pragma once

#include "engine/gpu/ComputeKernel.h"

#include <cstdint>
#include <span>

namespace PlumoGroomingTool {

/// Kernel "InitKeys" of "BitonicSort": key i of "Keys" becomes i, for the first "count" keys. Groups of 256
/// threads in rows of 1024 groups (`MergeSortShaderUtil`).
class BitonicInitKeysKernel : public engine::ComputeKernel {
public:
    BitonicInitKeysKernel();
    void bind(engine::KernelBindings& bindings) override;
    void execute(const engine::KernelThread& thread) const override;

private:
    std::span<std::uint32_t> keys_;
    std::size_t count_ = 0;
};

} // namespace PlumoGroomingTool
