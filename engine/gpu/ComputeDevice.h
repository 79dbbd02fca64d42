#pragma once

#include <functional>

namespace engine {

/// The CPU threads the compute kernels run on: one oneTBB task arena that every dispatch enters, sized by a
/// thread budget the application sets. Dispatches from the main thread run inside it, so the kernels never
/// take more threads than the budget, and the budget's remaining cores stay free for the frame's rendering.
/// The arena's workers leave it (and sleep) once it runs out of work. All members are for the main thread,
/// outside dispatches.
class ComputeDevice {
public:
    /// Threads the kernels may use at once, the calling thread included; clamped to 1 … the hardware's
    /// threads. Until set, every hardware thread.
    static void setThreadBudget(int threads);
    /// The current budget.
    static int threadBudget();
    /// The cores this process may run on (its CPU affinity, as `taskset` sets it), at least 1.
    static int availableCores();
    /// Sets the budget to every available core but one, which stays with the frame loop and the rasteriser
    /// (at least 1 thread).
    static void leaveOneCoreToRendering();
    /// Runs `work` inside the device's arena and returns when it is done.
    static void run(const std::function<void()>& work);
    /// Thread-seconds the CPU device's dispatches have spent running kernels since the process started (each
    /// thread's time inside its chunks, so neither waiting for workers nor the main thread's other work
    /// counts): over a frame, divided by the frame time × the threads, how busy the threads were.
    static double busySeconds();
    /// Adds a dispatch's thread-seconds of work to `busySeconds`.
    static void addBusySeconds(double seconds);
};

} // namespace engine
