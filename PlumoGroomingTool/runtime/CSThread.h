#pragma once

namespace PlumoGroomingTool {

/// Thread-group sizes the fur kernels are written for, and the group counts that cover a number of threads.
class CSThread {
public:
    /// Threads per group of every per-frame kernel (bake, clumps, strands, simulation, culling, sort).
    static constexpr int GROUP_SIZE = 256;
    /// Threads per group of the distance-field builder.
    static constexpr int GROUP_SIZE_LARGE = 1024;
    /// Threads per group of the ray cast and the authoring kernels.
    static constexpr int GROUP_SIZE_EDITOR = 512;

    /// ⌈totalThreads ÷ 256⌉ (0 for 0 threads).
    static constexpr int toCsGroups(int totalThreads) { return (totalThreads + GROUP_SIZE - 1) / GROUP_SIZE; }
    /// ⌈totalThreads ÷ 1024⌉.
    static constexpr int toCsGroupsLarge(int totalThreads) {
        return (totalThreads + GROUP_SIZE_LARGE - 1) / GROUP_SIZE_LARGE;
    }
    /// ⌈totalThreads ÷ 512⌉.
    static constexpr int toCsGroupsEditor(int totalThreads) {
        return (totalThreads + GROUP_SIZE_EDITOR - 1) / GROUP_SIZE_EDITOR;
    }
};

} // namespace PlumoGroomingTool
