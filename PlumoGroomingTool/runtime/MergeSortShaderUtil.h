#pragma once

#include "PlumoGroomingTool/runtime/CSThread.h"
#include "engine/gpu/ComputeKernel.h"

#include <cstddef>
#include <glm/vec3.hpp>

namespace PlumoGroomingTool {

/// Work sizes of the sort kernels: groups of 256 threads in rows of at most 1024 groups, thread i handling
/// key i.
class MergeSortShaderUtil {
public:
    /// Groups per row.
    static constexpr int MAX_DIM_GROUPS = 1024;
    /// Threads per row.
    static constexpr int MAX_DIM_THREADS = CSThread::GROUP_SIZE * MAX_DIM_GROUPS;

    /// Group counts (x, y, z) that cover `length` keys: one row of ⌈length ÷ 256⌉ groups up to 262144 keys,
    /// beyond that rows of 1024 groups.
    static glm::ivec3 calcWorkSize(int length) {
        if (length > MAX_DIM_THREADS) {
            return {MAX_DIM_GROUPS, (length - 1) / MAX_DIM_THREADS + 1, 1};
        }
        return {(length - 1) / CSThread::GROUP_SIZE + 1, 1, 1};
    }

    /// The key a sort thread handles.
    static std::size_t keyIndex(const engine::KernelThread& thread) {
        return std::size_t{thread.dispatchThreadId.y} * MAX_DIM_THREADS + thread.dispatchThreadId.x;
    }
};

} // namespace PlumoGroomingTool
