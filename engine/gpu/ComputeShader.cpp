#include "engine/gpu/ComputeShader.h"

#include "engine/core/Log.h"
#include "engine/gpu/ComputeDevice.h"
#include "engine/gpu/ComputeDevices.h"
#include "engine/gpu/GpuDevice.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#if defined(__SANITIZE_THREAD__)
#include <thread>
#endif

namespace engine {
namespace {

// Together with the 1024 threads per group, this keeps the thread ids of one axis below 65535 *
// 1024 = 67,107,840, well within 32 bits.
constexpr int maxGroupsPerAxis = 65535;
constexpr unsigned maxThreadsPerGroup = 1024;

/// Runs the invocations [first, last) of a dispatch of `groups` groups, counted group by group in group index
/// order: of every `lanes` consecutive ones the one at `lane`. (The invocations of a CPU kernel share
/// nothing, so a run may start or end inside a group.)
void runInvocations(const ComputeKernel& kernel, glm::uvec3 groups, std::size_t first, std::size_t last,
                    unsigned lane = 0, unsigned lanes = 1) {
    const glm::uvec3 size = kernel.groupSize();
    const std::size_t perGroup = std::size_t{size.x} * size.y * size.z;
    KernelThread thread{};
    unsigned skip = lane; // invocations to pass before the next one of this lane
    for (std::size_t g = first / perGroup; g * perGroup < last; ++g) {
        // This group's invocations inside [first, last), by group index.
        const std::size_t begin = std::max(first, g * perGroup) - g * perGroup;
        const std::size_t end = std::min(last - g * perGroup, perGroup);
        thread.groupId = {static_cast<unsigned>(g % groups.x), static_cast<unsigned>(g / groups.x % groups.y),
                          static_cast<unsigned>(g / (std::size_t{groups.x} * groups.y))};
        const glm::uvec3 base = thread.groupId * size;
        thread.groupIndex = 0;
        for (unsigned z = 0; z < size.z; ++z) {
            for (unsigned y = 0; y < size.y; ++y) {
                for (unsigned x = 0; x < size.x; ++x, ++thread.groupIndex) {
                    if (thread.groupIndex < begin || thread.groupIndex >= end || skip-- != 0) {
                        continue;
                    }
                    skip = lanes - 1;
                    thread.groupThreadId = {x, y, z};
                    thread.dispatchThreadId = base + thread.groupThreadId;
                    kernel.execute(thread);
                }
            }
        }
    }
}

/// Runs the groups [first, last) of a one-dimensional dispatch as one range of invocations.
void runRange(const ComputeKernel& kernel, std::size_t first, std::size_t last) {
    const std::size_t width = kernel.groupSize().x;
    // Groups [2, 5) of width 64 become invocations [128, 320).
    kernel.executeRange(static_cast<std::uint32_t>(first * width), static_cast<std::uint32_t>(last * width));
}

/// The least work worth handing to another thread, about what waking a sleeping worker costs: an empty
/// dispatch of many groups took 2–4 µs more on two threads than on one with the worker awake, about 10 µs
/// more with it asleep. Less work runs on the calling thread.
constexpr double minChunkSeconds = 10e-6;

/// Runs every invocation of a dispatch, by ranges of whole groups when `ranges` is set, else invocation by
/// invocation; in parallel when there is more than one thread and the work, at `secondsPerGroup` per group
/// (0 when not known yet), fills more than one chunk of `minChunkSeconds`. Returns the thread-seconds per
/// group this dispatch's work took, for the next one.
double runAll(const ComputeKernel& kernel, glm::uvec3 groups, std::size_t groupCount, bool ranges,
              [[maybe_unused]] double secondsPerGroup) {
    using Clock = std::chrono::steady_clock;
    const glm::uvec3 size = kernel.groupSize();
    // What a chunk is made of: whole groups for ranges, single invocations otherwise.
    const std::size_t unitsPerGroup = ranges ? 1 : std::size_t{size.x} * size.y * size.z;
    const std::size_t units = groupCount * unitsPerGroup;
    const auto run = [&](std::size_t first, std::size_t last, unsigned lane = 0, unsigned lanes = 1) {
        if (!ranges) {
            runInvocations(kernel, groups, first, last, lane, lanes);
        } else if (lanes == 1) {
            runRange(kernel, first, last);
        } else {
            for (std::size_t g = first + lane; g < last; g += lanes) {
                runRange(kernel, g, g + 1);
            }
        }
    };
    const auto start = Clock::now();
#if defined(__SANITIZE_THREAD__)
    // The race detector cannot follow the hand-over and joins inside the uninstrumented TBB library. Under it
    // the invocations (or one-group ranges) run round-robin on plain threads instead: neighbouring ones
    // always run on different threads, so a race between any two of them is reported.
    constexpr unsigned lanes = 4;
    std::vector<std::thread> threads;
    for (unsigned lane = 0; lane < lanes; ++lane) {
        threads.emplace_back([&, lane] { run(0, units, lane, lanes); });
    }
    for (auto& t : threads) {
        t.join();
    }
    const double workSeconds = std::chrono::duration<double>(Clock::now() - start).count() * lanes;
#else
    // Units per chunk: as many as make up the least work worth a thread of its own.
    const double secondsPerUnit = secondsPerGroup / static_cast<double>(unitsPerGroup);
    const auto grain = secondsPerUnit > 0.0
                           ? static_cast<std::size_t>(std::ceil(minChunkSeconds / secondsPerUnit))
                           : std::size_t{1};
    double workSeconds = 0.0;
    if (ComputeDevice::threadBudget() == 1 || units < 2 * grain) {
        run(0, units); // one chunk: the whole dispatch as one run on the calling thread, without tasks
        workSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    } else {
        // The chunks time themselves, so that waiting for workers to wake does not count as work.
        std::atomic<std::int64_t> workNanoseconds{0};
        ComputeDevice::run([&] {
            tbb::parallel_for(tbb::blocked_range<std::size_t>(0, units, grain),
                              [&](const tbb::blocked_range<std::size_t>& chunk) {
                                  const auto chunkStart = Clock::now();
                                  run(chunk.begin(), chunk.end());
                                  const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      Clock::now() - chunkStart);
                                  workNanoseconds.fetch_add(took.count(), std::memory_order_relaxed);
                              });
        });
        workSeconds = static_cast<double>(workNanoseconds.load()) * 1e-9;
    }
#endif
    ComputeDevice::addBusySeconds(workSeconds);
    return workSeconds / static_cast<double>(groupCount);
}

} // namespace

ComputeShader::ComputeShader(std::shared_ptr<const ComputeProgram> program) : program_(std::move(program)) {
    for (const auto& factory : program_->kernels) {
        kernels_.push_back(factory());
    }
    // One slot per kernel, so an index that passes checkKernel is valid for both vectors.
    slots_.resize(kernels_.size());
    keywords_.insert(program_->keywords.begin(), program_->keywords.end());
}

std::shared_ptr<ComputeShader> ComputeShader::create(ComputeProgram program) {
    return std::shared_ptr<ComputeShader>(
        new ComputeShader(std::make_shared<const ComputeProgram>(std::move(program))));
}

std::shared_ptr<ComputeShader> ComputeShader::instantiate() const {
    // The constructor makes new kernel objects, so binding one shader does not disturb members
    // bound by the other. It also inserts the program's starting keywords, which the copy below
    // replaces with the current set.
    std::shared_ptr<ComputeShader> copy(new ComputeShader(program_));
    copy->slots_ = slots_;
    copy->values_ = values_;
    copy->keywords_ = keywords_;
    copy->rangeExecution_ = rangeExecution_;
    return copy;
}

// With duplicate names the lowest index wins.
int ComputeShader::indexOf(std::string_view name) const {
    for (int i = 0; i < kernelCount(); ++i) {
        if (kernels_[static_cast<std::size_t>(i)]->name() == name) {
            return i;
        }
    }
    return -1;
}

int ComputeShader::findKernel(std::string_view name) const {
    const int index = indexOf(name);
    if (index < 0) {
        Log::error(fmt::format("ComputeShader \"{}\" has no kernel \"{}\".", this->name(), name));
    }
    // A caller may pass the -1 on: checkKernel then rejects it with another log entry.
    return index;
}

bool ComputeShader::hasKernel(std::string_view name) const {
    return indexOf(name) >= 0;
}

bool ComputeShader::checkKernel(int kernel, std::string_view operation) const {
    if (kernel >= 0 && kernel < kernelCount()) {
        return true;
    }
    Log::error(fmt::format("ComputeShader \"{}\".{}: kernel index {} does not exist ({} kernels).", name(),
                           operation, kernel, kernelCount()));
    return false;
}

glm::uvec3 ComputeShader::getKernelThreadGroupSizes(int kernel) const {
    return checkKernel(kernel, "getKernelThreadGroupSizes")
               ? kernels_[static_cast<std::size_t>(kernel)]->groupSize()
               : glm::uvec3(0);
}

void ComputeShader::setBuffer(int kernel, int id, const ComputeBuffer& buffer) {
    if (checkKernel(kernel, "setBuffer")) {
        slots_[static_cast<std::size_t>(kernel)].buffers[id] = buffer;
    }
}

bool ComputeShader::hasBuffer(int kernel, int id) const {
    if (kernel < 0 || static_cast<std::size_t>(kernel) >= slots_.size()) {
        return false;
    }
    const auto& buffers = slots_[static_cast<std::size_t>(kernel)].buffers;
    const auto it = buffers.find(id);
    return it != buffers.end() && it->second.isValid();
}

void ComputeShader::setTexture(int kernel, int id, std::shared_ptr<const Texture2D> texture) {
    if (checkKernel(kernel, "setTexture")) {
        slots_[static_cast<std::size_t>(kernel)].textures[id] = std::move(texture);
    }
}

void ComputeShader::disableKeyword(std::string_view keyword) {
    if (auto it = keywords_.find(keyword); it != keywords_.end()) {
        keywords_.erase(it);
    }
}

void ComputeShader::setKeyword(std::string_view keyword, bool enabled) {
    if (enabled) {
        enableKeyword(keyword);
    } else {
        disableKeyword(keyword);
    }
}

void ComputeShader::dispatch(int kernel, int x, int y, int z) {
    dispatchGroups(kernel, x, y, z);
}

void ComputeShader::dispatchGroups(int kernel, std::int64_t x, std::int64_t y, std::int64_t z) {
    if (!checkKernel(kernel, "dispatch")) {
        return;
    }
    ComputeKernel& k = *kernels_[static_cast<std::size_t>(kernel)];
    const auto fail = [&](std::string_view reason) {
        Log::error(fmt::format("ComputeShader \"{}\" kernel \"{}\": {}; dispatch skipped.", name(), k.name(),
                               reason));
    };
    if (x < 0 || y < 0 || z < 0 || x > maxGroupsPerAxis || y > maxGroupsPerAxis || z > maxGroupsPerAxis) {
        fail(fmt::format("group counts ({}, {}, {}) must lie in 0..{}", x, y, z, maxGroupsPerAxis));
        return;
    }
    if (x == 0 || y == 0 || z == 0) {
        return;
    }
    const glm::uvec3 size = k.groupSize();
    if (size.x == 0 || size.y == 0 || size.z == 0 || size.x * size.y * size.z > maxThreadsPerGroup) {
        fail(fmt::format("group size ({}, {}, {}) is not 1..{} threads", size.x, size.y, size.z,
                         maxThreadsPerGroup));
        return;
    }
    if (GpuDevice* device = ComputeDevices::active();
        device != nullptr && device->dispatch(*this, kernel, glm::uvec3(x, y, z))) {
        return;
    }
    KernelBindings bindings(*this, kernel);
    k.bind(bindings);
    if (bindings.failed()) {
        fail(bindings.failures_);
        return;
    }
    const glm::uvec3 groups(static_cast<unsigned>(x), static_cast<unsigned>(y), static_cast<unsigned>(z));
    const std::size_t groupCount = std::size_t{groups.x} * groups.y * groups.z;
    try {
        const bool ranges = rangeExecution_ && k.runsRanges() && groups.y == 1 && groups.z == 1;
        Slots& slots = slots_[static_cast<std::size_t>(kernel)];
        slots.secondsPerGroup = runAll(k, groups, groupCount, ranges, slots.secondsPerGroup);
    } catch (const std::exception& e) {
        fail(fmt::format("an invocation failed: {}", e.what()));
    }
}

void ComputeShader::dispatchIndirect(int kernel, const ComputeBuffer& arguments, std::size_t offset) {
    if (!checkKernel(kernel, "dispatchIndirect")) {
        return;
    }
    std::array<std::uint32_t, 3> groups{};
    if (!arguments.hasType(ComputeBufferType::IndirectArguments) || offset % sizeof(std::uint32_t) != 0 ||
        offset + sizeof(groups) > arguments.sizeBytes()) {
        Log::error(
            fmt::format("ComputeShader \"{}\" kernel \"{}\": no indirect arguments at byte {} of the given "
                        "buffer; dispatch skipped.",
                        name(), kernels_[static_cast<std::size_t>(kernel)]->name(), offset));
        return;
    }
    if (GpuDevice* device = ComputeDevices::active();
        device != nullptr && device->dispatchIndirect(*this, kernel, arguments, offset)) {
        return;
    }
    arguments.getData(groups, 0, offset / sizeof(std::uint32_t), groups.size());
    dispatchGroups(kernel, groups[0], groups[1], groups[2]);
}

} // namespace engine
