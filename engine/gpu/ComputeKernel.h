#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <string>

namespace engine {

class KernelBindings;

/// What one kernel invocation knows about itself.
struct KernelThread {
    glm::uvec3 dispatchThreadId; ///< groupId × group size + groupThreadId
    /// Index of the invocation's group in the dispatch.
    glm::uvec3 groupId;
    /// Index of the invocation within its group.
    glm::uvec3 groupThreadId;
    std::uint32_t groupIndex; ///< groupThreadId flattened, x fastest
};

/// A compute kernel written as a C++ class: a name, a fixed group size and one function per invocation.
///
/// A dispatch of (x, y, z) groups first calls `bind` once on the main thread, then `execute` for all
/// x·y·z groups × group size invocations in parallel. Like GPU code, every invocation checks its thread id
/// against the real element count (the last group is usually partly outside).
///
/// Write rules (the kernels must stay free of data races):
/// - `bind` may store values and views in members; `execute` is const and only reads members.
/// - An invocation writes only elements that no other invocation of the same dispatch reads or writes,
///   normally the element(s) of its own thread id.
/// - Shared counters and sums go through `std::atomic_ref` (append buffers do this in `append`).
///
/// Range execution: a kernel of a one-dimensional group size may also opt in (`enableRanges`) to be handed
/// contiguous runs of invocations, `executeRange`, so that neighbouring invocations share work (values of
/// the strand they all belong to, say). A range writes exactly what its invocations would, and the write
/// rules above hold between ranges as between invocations.
class ComputeKernel {
public:
    virtual ~ComputeKernel() = default;

    /// The kernel's name, by which `ComputeShader::findKernel` finds it.
    const std::string& name() const { return name_; }
    /// Threads per group; each axis at least 1, at most 1024 threads in all.
    const glm::uvec3& groupSize() const { return groupSize_; }

    /// Resolves the values, keywords, buffers and textures of one dispatch. A required binding that is
    /// missing makes the dispatch fail with an error and no invocation runs.
    virtual void bind(KernelBindings& bindings) = 0;
    /// One invocation; runs concurrently with the other invocations of the dispatch.
    virtual void execute(const KernelThread& thread) const = 0;
    /// Whether the device may run this kernel's one-dimensional dispatches by `executeRange`.
    bool runsRanges() const { return runsRanges_; }
    /// The invocations whose dispatch thread ids (x) are `first` … `last` − 1, whole groups, in order; runs
    /// concurrently with the other ranges of the dispatch. By default `execute` for each.
    virtual void executeRange(std::uint32_t first, std::uint32_t last) const;

protected:
    /// A kernel called `name` running groups of `groupSize` threads.
    ComputeKernel(std::string name, glm::uvec3 groupSize) : name_(std::move(name)), groupSize_(groupSize) {}
    /// Lets the device call `executeRange` for dispatches of this kernel (its group size must be (n, 1, 1)).
    void enableRanges() { runsRanges_ = groupSize_.y == 1 && groupSize_.z == 1; }

private:
    std::string name_;
    glm::uvec3 groupSize_;
    bool runsRanges_ = false;
};

} // namespace engine
