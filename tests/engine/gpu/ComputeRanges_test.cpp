#include "engine/gpu/ComputeDevice.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/gpu/KernelBindings.h"
#include "engine/gpu/ShaderProperty.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <sched.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <thread>
#include <tuple>
#include <vector>

using namespace engine;

namespace {

const int CALLS = ShaderProperty::id("calls");

/// Counts, per invocation, how often it ran alone (slot 0) and inside a range (slot 1); ranges must start
/// and end on whole groups of 64.
class CountingKernel : public ComputeKernel {
public:
    CountingKernel() : ComputeKernel("Counting", {64, 1, 1}) { enableRanges(); }
    void bind(KernelBindings& b) override { calls_ = b.buffer<std::uint32_t>(CALLS); }
    void execute(const KernelThread& t) const override {
        // The y factor assumes rows of 4 groups of 64, or 256 invocations, which fits the 4 x 3
        // case. One-dimensional dispatches have y = 0 and may be of any width.
        const std::size_t i = std::size_t{t.dispatchThreadId.y} * 64 * 4 + t.dispatchThreadId.x;
        if (i * 2 < calls_.size()) {
            std::atomic_ref(calls_[i * 2]).fetch_add(1);
        }
    }
    void executeRange(std::uint32_t first, std::uint32_t last) const override {
        if (first % 64 != 0 || last % 64 != 0 || last <= first) {
            // Assertions do not belong in kernel code that runs on worker threads. The value 999
            // matches neither expected count, 0 or 1, so the caller's check of the first
            // invocation fails instead.
            std::atomic_ref(calls_[0]).store(999);
        }
        for (std::uint32_t i = first; i < last; ++i) {
            if (std::size_t{i} * 2 < calls_.size()) {
                // A plain increment is enough, as each invocation has its own slot and separate
                // ranges do not share one.
                ++calls_[std::size_t{i} * 2 + 1];
            }
        }
    }

private:
    std::span<std::uint32_t> calls_;
};

std::vector<std::uint32_t> run(bool ranges, int x, int y, std::size_t invocations) {
    auto shader = ComputeShader::create(ComputeProgram::of<CountingKernel>("Counting"));
    shader->setRangeExecution(ranges);
    // The buffer starts zero-filled, so the counts need no reset before the dispatch.
    ComputeBuffer calls(invocations * 2, sizeof(std::uint32_t));
    shader->setBuffer(0, CALLS, calls);
    shader->dispatch(0, x, y, 1);
    return calls.getData<std::uint32_t>();
}

TEST(ComputeRanges, EveryInvocationRunsOnceInWholeGroupRangesOrAloneWhenTheyAreOff) {
    struct Case {
        bool ranges;
        int x;
        int y;
        int inRange; // the slot every invocation must be counted in
        int threads; // the device's budget; 0 for every hardware thread
    };
    const Case cases[] = {
        {true, 1, 1, 1, 0},    // one group: one range
        {true, 300, 1, 1, 0},  // many groups: ranges on the device's threads
        {false, 300, 1, 0, 0}, // the reference path
        {true, 4, 3, 0, 0},    // a two-dimensional dispatch runs invocation by invocation
        {true, 300, 1, 1, 1},  // one thread: the whole dispatch as one range, without tasks
        {false, 300, 1, 0, 1}, {true, 4, 3, 0, 1},
    };
    const int hardware = tbb::info::default_concurrency();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ranges << " " << c.x << "x" << c.y << " on " << c.threads);
        ComputeDevice::setThreadBudget(c.threads == 0 ? hardware : c.threads);
        const std::size_t invocations = std::size_t(c.x) * 64 * std::size_t(c.y);
        const auto calls = run(c.ranges, c.x, c.y, invocations);
        for (std::size_t i = 0; i < invocations; ++i) {
            ASSERT_EQ(calls[i * 2 + static_cast<std::size_t>(c.inRange)], 1u) << i;
            ASSERT_EQ(calls[i * 2 + static_cast<std::size_t>(1 - c.inRange)], 0u) << i;
        }
    }
    ComputeDevice::setThreadBudget(hardware);
}

/// Counts the ranges a dispatch is handed; each of its groups works for `WORK_US` microseconds.
class TimedKernel : public ComputeKernel {
public:
    static inline const int WORK_US = ShaderProperty::id("workMicroseconds");
    TimedKernel() : ComputeKernel("Timed", {64, 1, 1}) { enableRanges(); }
    void bind(KernelBindings& b) override {
        ranges_ = b.buffer<std::uint32_t>(CALLS);
        work_ = std::chrono::microseconds(b.getInt(WORK_US));
    }
    void execute(const KernelThread&) const override {}
    void executeRange(std::uint32_t first, std::uint32_t last) const override {
        std::atomic_ref(ranges_[0]).fetch_add(1);
        const auto end = std::chrono::steady_clock::now() + work_ * ((last - first) / 64);
        while (std::chrono::steady_clock::now() < end) {
        }
    }

private:
    std::span<std::uint32_t> ranges_;
    std::chrono::microseconds work_{};
};

TEST(ComputeRanges, OnlyDispatchesWithWorkForMoreThanOneThreadAreSplit) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "under the race detector every dispatch runs round-robin on four plain threads";
#endif
    const int hardware = tbb::info::default_concurrency();
    if (hardware < 2) {
        GTEST_SKIP() << "one hardware thread";
    }
    ComputeDevice::setThreadBudget(2);
    // (work per group in µs, groups, later dispatches split): 64 groups of nothing are not worth waking a
    // worker for; 16 groups of a millisecond are. The first dispatches of a kernel, while the device learns
    // its cost (the first also starts the threads), may be split either way, and so may one whose measured
    // dispatch the scheduler interrupted.
    constexpr int later = 5;
    for (const auto& [workUs, groups, split] : {std::tuple{0, 64, 0}, {1000, 16, later}}) {
        SCOPED_TRACE(workUs);
        auto shader = ComputeShader::create(ComputeProgram::of<TimedKernel>("Timed"));
        shader->setInt(TimedKernel::WORK_US, workUs);
        ComputeBuffer ranges(1, sizeof(std::uint32_t));
        shader->setBuffer(0, CALLS, ranges);
        shader->dispatch(0, groups, 1, 1);
        shader->dispatch(0, groups, 1, 1);
        int splitDispatches = 0;
        const double busyBefore = ComputeDevice::busySeconds();
        const auto start = std::chrono::steady_clock::now();
        for (int dispatch = 0; dispatch < later; ++dispatch) {
            ranges.setData(std::vector<std::uint32_t>{0});
            shader->dispatch(0, groups, 1, 1);
            splitDispatches += ranges.getData<std::uint32_t>()[0] > 1 ? 1 : 0;
        }
        EXPECT_NEAR(splitDispatches, split, 1);
        // The device counts the work, on every thread, and not the time the threads stood idle.
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double busy = ComputeDevice::busySeconds() - busyBefore;
        EXPECT_GE(busy, later * groups * workUs * 1e-6);
        EXPECT_LE(busy, wall * 2);
    }
    ComputeDevice::setThreadBudget(hardware);
}

TEST(ComputeRanges, TheThreadBudgetBoundsTheThreadsADispatchUses) {
    const int hardware = tbb::info::default_concurrency();
    // The budget is clamped to 1 at the bottom and to the hardware's concurrency at the top.
    ComputeDevice::setThreadBudget(0);
    EXPECT_EQ(ComputeDevice::threadBudget(), 1);
    ComputeDevice::setThreadBudget(hardware + 5);
    EXPECT_EQ(ComputeDevice::threadBudget(), hardware);

    ComputeDevice::setThreadBudget(1);
    std::atomic<int> busy{0};
    std::atomic<int> most{0};
    ComputeDevice::run([&] {
        tbb::parallel_for(0, 64, [&](int) {
            const int now = ++busy;
            int seen = most.load();
            // This raises the maximum without a lock. A failed exchange reloads seen, and the loop
            // ends once the stored value is at least now.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            // The pause keeps each task busy long enough for a second thread, if one were let in,
            // to overlap with it.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            --busy;
        });
    });
    EXPECT_EQ(most.load(), 1);
    // The budget is a static setting that outlives this test, so it is put back for the ones that
    // follow.
    ComputeDevice::setThreadBudget(hardware);
}

TEST(ComputeRanges, TheRenderingKeepsOneOfTheCoresTheProcessMayUse) {
    const int hardware = tbb::info::default_concurrency(); // read once, with every core allowed
    ComputeDevice::setThreadBudget(hardware);
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
    const int cores = CPU_COUNT(&original);
    // (cores allowed, kernel threads left): one core is never taken away.
    for (const auto& [allowed, budget] : {std::pair{1, 1}, {2, 1}, {3, 2}}) {
        if (allowed > cores) {
            continue;
        }
        cpu_set_t restricted;
        CPU_ZERO(&restricted);
        for (int core = 0, taken = 0; core < CPU_SETSIZE && taken < allowed; ++core) {
            if (CPU_ISSET(core, &original)) {
                CPU_SET(core, &restricted);
                ++taken;
            }
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof(restricted), &restricted), 0);
        EXPECT_EQ(ComputeDevice::availableCores(), allowed);
        ComputeDevice::leaveOneCoreToRendering();
        EXPECT_EQ(ComputeDevice::threadBudget(), budget) << allowed << " cores";
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof(original), &original), 0);
    ComputeDevice::setThreadBudget(hardware);
}

} // namespace
