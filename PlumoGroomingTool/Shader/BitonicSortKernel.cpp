/*
 * Performs one step of a bitonic sort on keys that point at triangle records; the records
 * themselves never move. A full sort takes many dispatches with changing run and pair sizes, and
 * each must finish before the next one starts, because it compares the keys the last one left.
 */
#include "PlumoGroomingTool/Shader/BitonicSortKernel.h"

#include "PlumoGroomingTool/runtime/BitonicMergeSort.h"
#include "PlumoGroomingTool/runtime/MergeSortShaderUtil.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace PlumoGroomingTool {

namespace {

/// A non-negative value of `id`.
std::size_t sizeValue(const engine::KernelBindings& bindings, int id) {
    return static_cast<std::size_t>(std::max(bindings.getInt(id), 0));
}

} // namespace

BitonicSortKernel::BitonicSortKernel()
    : ComputeKernel(std::string(BitonicMergeSort::KERNEL_SORT), {CSThread::GROUP_SIZE, 1, 1}) {}

void BitonicSortKernel::bind(engine::KernelBindings& bindings) {
    keys_ = bindings.buffer<std::uint32_t>(BitonicMergeSort::BUF_KEYS);
    values_ = bindings.buffer<const CullingTriangle>(BitonicMergeSort::BUF_VALUES);
    count_ = std::min(sizeValue(bindings, BitonicMergeSort::PROP_COUNT), keys_.size());
    realKeys_ = std::min(sizeValue(bindings, ShaderID::TRIANGLES_COUNT), values_.size());
    dim_ = sizeValue(bindings, BitonicMergeSort::PROP_DIM);
    block_ = sizeValue(bindings, BitonicMergeSort::PROP_BLOCK);
}

bool BitonicSortKernel::before(std::uint32_t a, std::uint32_t b) const {
    // Filler keys have no record to read, so they get the lowest possible distance and sink to the
    // end.
    constexpr float filler = -std::numeric_limits<float>::infinity();
    const float da = a < realKeys_ ? values_[a].distance : filler;
    const float db = b < realKeys_ ? values_[b].distance : filler;
    // The tie-break on the key gives different keys a definite order even at equal distances.
    return da > db || (da == db && a < b);
}

void BitonicSortKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t i = MergeSortShaderUtil::keyIndex(thread);
    // Flips the block bit to find the partner: with block 4, key 2 pairs with key 6 and key 6 with
    // key 2. A block of 0 pairs a key with itself, which the test below skips.
    const std::size_t j = i ^ block_;
    // The lower key of each pair does the compare and swap of both.
    if (i >= count_ || j <= i || j >= count_) {
        return;
    }
    // Runs alternate in direction: with dim 4, positions 0 to 3 sort forwards and 4 to 7
    // backwards, giving the next larger run its bitonic input.
    const bool inOrder = (i & dim_) == 0 ? !before(keys_[j], keys_[i]) : !before(keys_[i], keys_[j]);
    if (!inOrder) {
        std::swap(keys_[i], keys_[j]);
    }
}

} // namespace PlumoGroomingTool
