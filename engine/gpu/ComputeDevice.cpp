/*
 * Runs compute work inside one process-wide task arena whose size is the thread budget, and sums
 * the thread time reported to it. The arena is made on first use with all hardware threads and
 * replaced when the budget changes, so later run() calls enter the new one.
 */
#include "engine/gpu/ComputeDevice.h"

#include <algorithm>
#include <memory>
#include <sched.h>
#include <tbb/info.h>
#include <tbb/task_arena.h>

namespace engine {
namespace {

int hardwareThreads() {
    return std::max(tbb::info::default_concurrency(), 1);
}

struct DeviceArena {
    int budget = hardwareThreads();
    double busySeconds = 0.0;
    // Initialised from budget, which must therefore stay declared above it.
    std::unique_ptr<tbb::task_arena> arena = std::make_unique<tbb::task_arena>(budget);
};

DeviceArena& device() {
    static DeviceArena instance;
    return instance;
}

} // namespace

void ComputeDevice::setThreadBudget(int threads) {
    DeviceArena& d = device();
    const int budget = std::clamp(threads, 1, hardwareThreads());
    if (budget != d.budget) {
        d.budget = budget;
        d.arena = std::make_unique<tbb::task_arena>(budget);
    }
}

int ComputeDevice::threadBudget() {
    return device().budget;
}

int ComputeDevice::availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) {
        return hardwareThreads();
    }
    return std::max(CPU_COUNT(&set), 1);
}

void ComputeDevice::leaveOneCoreToRendering() {
    // With 8 cores this asks for 7; with 1 it asks for 0, which setThreadBudget() clamps to 1.
    setThreadBudget(availableCores() - 1);
}

void ComputeDevice::run(const std::function<void()>& work) {
    device().arena->execute(work);
}

double ComputeDevice::busySeconds() {
    return device().busySeconds;
}

void ComputeDevice::addBusySeconds(double seconds) {
    device().busySeconds += seconds;
}

} // namespace engine
