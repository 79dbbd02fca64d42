#include "PlumoGroomingTool/runtime/TriangleDistanceSorter.h"

#include "engine/gpu/ComputeBuffer.h"
#include "engine/gpu/ComputeDevice.h"

#include <algorithm>
#include <array>
#include <bit>
#include <tbb/parallel_for.h>

namespace PlumoGroomingTool {
namespace {

constexpr int kDigitBits = 11;
constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
constexpr int kPasses = 3; // 3 × 11 bits cover the 32 bits of a distance
/// Keys per block of the parallel passes; fewer keys sort as one block.
constexpr std::size_t kBlockKeys = std::size_t{1} << 15;

/// Bits that order distances far to near: the larger the distance, the smaller the bits. −0 sorts as 0.
std::uint32_t farToNearBits(float distance) {
    const auto bits = std::bit_cast<std::uint32_t>(distance == 0.0f ? 0.0f : distance);
    const std::uint32_t ascending = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
    return ~ascending;
}

std::size_t digitOf(std::uint32_t bits, int pass) {
    return (bits >> (pass * kDigitBits)) & (kDigits - 1);
}

/// `work(block)` for every block, in parallel. Under the race detector, which cannot follow the hand-over
/// inside the uninstrumented TBB library, one block after the other.
template <class Work>
void forEachBlock(std::size_t blocks, const Work& work) {
#if defined(__SANITIZE_THREAD__)
    for (std::size_t block = 0; block < blocks; ++block) {
        work(block);
    }
#else
    tbb::parallel_for(std::size_t{0}, blocks, work);
#endif
}

} // namespace

void TriangleDistanceSorter::sort(engine::ComputeBuffer& keys, const engine::ComputeBuffer& triangles) {
    sort(keys.view<std::uint32_t>(), triangles.view<const CullingTriangle>());
}

void TriangleDistanceSorter::sort(std::span<std::uint32_t> keys, std::span<const CullingTriangle> triangles) {
    const std::size_t count = keys.size();
    const std::size_t real = std::min(count, triangles.size());
    items_.resize(real);
    scratch_.resize(real);
    const std::size_t blocks = std::max<std::size_t>(1, (real + kBlockKeys - 1) / kBlockKeys);
    const auto blockRange = [&](std::size_t block) {
        return std::pair(block * real / blocks, (block + 1) * real / blocks);
    };
    std::vector<std::array<std::uint32_t, kDigits>> histograms(blocks);

    engine::ComputeDevice::run([&] {
        forEachBlock(blocks, [&](std::size_t block) {
            const auto [first, last] = blockRange(block);
            for (std::size_t k = first; k < last; ++k) {
                items_[k] = {farToNearBits(triangles[k].distance), static_cast<std::uint32_t>(k)};
            }
        });
        for (int pass = 0; pass < kPasses; ++pass) {
            forEachBlock(blocks, [&](std::size_t block) {
                auto& histogram = histograms[block];
                histogram.fill(0);
                const auto [first, last] = blockRange(block);
                for (std::size_t k = first; k < last; ++k) {
                    ++histogram[digitOf(items_[k].bits, pass)];
                }
            });
            // Each block's first slot per digit: all smaller digits, then this digit in earlier blocks.
            std::uint32_t offset = 0;
            bool oneDigit = false;
            for (std::size_t digit = 0; digit < kDigits; ++digit) {
                std::uint32_t total = 0;
                for (auto& histogram : histograms) {
                    const std::uint32_t n = histogram[digit];
                    histogram[digit] = offset + total;
                    total += n;
                }
                oneDigit = oneDigit || total == real;
                offset += total;
            }
            if (oneDigit) {
                continue; // every key has the same digit: the pass would keep the order
            }
            forEachBlock(blocks, [&](std::size_t block) {
                auto& next = histograms[block];
                const auto [first, last] = blockRange(block);
                for (std::size_t k = first; k < last; ++k) {
                    scratch_[next[digitOf(items_[k].bits, pass)]++] = items_[k];
                }
            });
            items_.swap(scratch_);
        }
        forEachBlock(blocks, [&](std::size_t block) {
            const auto [first, last] = blockRange(block);
            for (std::size_t k = first; k < last; ++k) {
                keys[k] = items_[k].key;
            }
        });
    });
    for (std::size_t k = real; k < count; ++k) {
        keys[k] = static_cast<std::uint32_t>(k);
    }
}

} // namespace PlumoGroomingTool
