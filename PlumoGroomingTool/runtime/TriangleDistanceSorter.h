#pragma once

#include "PlumoGroomingTool/Shader/CullingTriangle.h"

#include <cstdint>
#include <span>
#include <vector>

namespace engine {
class ComputeBuffer;
}

namespace PlumoGroomingTool {

/// The culling path's sort on the CPU compute device: puts the triangle keys into exactly the order
/// `BitonicMergeSort` gives them (distance far to near, equal distances by key, the culled triangles'
/// negative distances last among the real keys, then the filler keys from the triangle count on, in order),
/// by a stable least-significant-digit radix sort of the distances' bits over the keys taken in increasing
/// order. Distances are never NaN (the culling writes a distance or −1). Keeps its scratch memory between
/// sorts.
class TriangleDistanceSorter {
public:
    /// Sorts `keys` (which hold 0 … count − 1 in any order) by the records of `triangles` they index.
    void sort(std::span<std::uint32_t> keys, std::span<const CullingTriangle> triangles);
    /// `sort` on the contents of a key buffer and a triangle buffer.
    void sort(engine::ComputeBuffer& keys, const engine::ComputeBuffer& triangles);

private:
    /// A key with its distance's sort bits (smaller bits first).
    struct Item {
        std::uint32_t bits;
        std::uint32_t key;
    };
    std::vector<Item> items_;
    std::vector<Item> scratch_;
};

} // namespace PlumoGroomingTool
