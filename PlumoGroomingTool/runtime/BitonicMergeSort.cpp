/*
 * Runs a bitonic sorting network on the GPU, issuing one dispatch per compare step over the key
 * buffer. inizialize writes the starting keys and sort then reorders them in place, so the keys
 * must be filled once before the first sort.
 */
#include "PlumoGroomingTool/runtime/BitonicMergeSort.h"

#include "PlumoGroomingTool/runtime/MergeSortShaderUtil.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/ComputeShader.h"

#include <cstdint>

namespace PlumoGroomingTool {

BitonicMergeSort::BitonicMergeSort(std::shared_ptr<engine::ComputeShader> computeShader)
    : compute(std::move(computeShader)), kernelSort(compute->findKernel(KERNEL_SORT)),
      kernelInit(compute->findKernel(KERNEL_INIT)) {}

void BitonicMergeSort::inizialize(const engine::ComputeBuffer& keys) {
    const int count = static_cast<int>(keys.count());
    const glm::ivec3 groups = MergeSortShaderUtil::calcWorkSize(count);
    compute->setInt(PROP_COUNT, count);
    compute->setBuffer(kernelInit, BUF_KEYS, keys);
    compute->dispatch(kernelInit, groups.x, groups.y, groups.z);
}

void BitonicMergeSort::sort(const engine::ComputeBuffer& keys, const engine::ComputeBuffer& values) {
    const int count = static_cast<int>(keys.count());
    const glm::ivec3 groups = MergeSortShaderUtil::calcWorkSize(count);
    compute->setInt(PROP_COUNT, count);
    compute->setInt(ShaderID::TRIANGLES_COUNT, static_cast<int>(values.count()));
    if (count < 2) {
        return;
    }
    // The outer loop doubles the run length and the inner loop halves the compare distance. With 8
    // keys that is dim 2 with block 1, dim 4 with blocks 2 and 1, then dim 8 with blocks 4, 2 and
    // 1: six dispatches. The 64-bit counters let dim double past 2^30 without overflowing.
    for (std::int64_t dim = 2; dim <= count; dim *= 2) {
        compute->setInt(PROP_DIM, static_cast<int>(dim));
        for (std::int64_t block = dim / 2; block > 0; block /= 2) {
            compute->setInt(PROP_BLOCK, static_cast<int>(block));
            compute->setBuffer(kernelSort, BUF_KEYS, keys);
            compute->setBuffer(kernelSort, BUF_VALUES, values);
            compute->dispatch(kernelSort, groups.x, groups.y, groups.z);
        }
    }
}

} // namespace PlumoGroomingTool
