/*
 * Holds one lazily made TBB arena, replaced when the thread budget changes, through which run
 * sends its work.
 */
#include "engine/gpu/ComputeDevice.h"

#include <algorithm>
#include <memory>
#include <tbb/info.h>
#include <tbb/task_arena.h>

namespace engine {
namespace {

int hardwareThreads() {
    return std::max(tbb::info::default_concurrency(), 1);
}

struct DeviceArena {
    // Declared before arena, whose initializer reads it.
    int budget = hardwareThreads();
    std::unique_ptr<tbb::task_arena> arena = std::make_unique<tbb::task_arena>(budget);
};

DeviceArena& device() {
    static DeviceArena instance;
    return instance;
}

} // namespace

void ComputeDevice::setThreadBudget(int threads) {
    DeviceArena& d = device();
    // With 8 hardware threads, 0 becomes 1 and 32 becomes 8.
    const int budget = std::clamp(threads, 1, hardwareThreads());
    // An unchanged budget keeps the existing arena.
    if (budget != d.budget) {
        d.budget = budget;
        d.arena = std::make_unique<tbb::task_arena>(budget);
    }
}

int ComputeDevice::threadBudget() {
    return device().budget;
}

void ComputeDevice::run(const std::function<void()>& work) {
    device().arena->execute(work);
}

} // namespace engine
