/*
 * Fills the key buffer with the identity order, the starting point for the sort steps, which swap
 * keys and leave the records they refer to in place.
 */
#include "PlumoGroomingTool/Shader/BitonicInitKeysKernel.h"

#include "PlumoGroomingTool/runtime/BitonicMergeSort.h"
#include "PlumoGroomingTool/runtime/MergeSortShaderUtil.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>

namespace PlumoGroomingTool {

BitonicInitKeysKernel::BitonicInitKeysKernel()
    : ComputeKernel(std::string(BitonicMergeSort::KERNEL_INIT), {CSThread::GROUP_SIZE, 1, 1}) {}

void BitonicInitKeysKernel::bind(engine::KernelBindings& bindings) {
    keys_ = bindings.buffer<std::uint32_t>(BitonicMergeSort::BUF_KEYS);
    // A negative count becomes 0 before the cast, and the buffer's size caps the rest.
    count_ = std::min(static_cast<std::size_t>(std::max(bindings.getInt(BitonicMergeSort::PROP_COUNT), 0)),
                      keys_.size());
}

void BitonicInitKeysKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t i = MergeSortShaderUtil::keyIndex(thread);
    // Groups are dispatched whole, so threads past the last key must do nothing.
    if (i < count_) {
        keys_[i] = static_cast<std::uint32_t>(i);
    }
}

} // namespace PlumoGroomingTool
