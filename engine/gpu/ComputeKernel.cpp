/*
 * Supplies the default range execution, which calls execute for one invocation after another.
 */
#include "engine/gpu/ComputeKernel.h"

namespace engine {

void ComputeKernel::executeRange(std::uint32_t first, std::uint32_t last) const {
    const std::uint32_t width = groupSize_.x;
    KernelThread thread{};
    for (std::uint32_t i = first; i < last; ++i) {
        thread.dispatchThreadId = {i, 0u, 0u};
        // With width 64, invocation 130 is thread 2 of group 2.
        thread.groupId = {i / width, 0u, 0u};
        thread.groupThreadId = {i % width, 0u, 0u};
        thread.groupIndex = i % width;
        execute(thread);
    }
}

} // namespace engine
