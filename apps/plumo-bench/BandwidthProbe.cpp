/*
 * Measures how many bytes per second memory can move, in two ways: pinned threads copying with
 * streaming stores where SSE2 is available, and plain `memcpy` split into TBB tasks. Both count a
 * copied byte twice, once read and once written, and return the best of several runs. The
 * streaming probe spreads its threads over the cores the process may use and times each run
 * between barrier waits. Each probe then looks at a small piece of its target and reports a
 * mismatch on stderr without changing the result.
 */
#include "BandwidthProbe.h"

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <tbb/parallel_for.h>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kPage = 4096;
constexpr std::size_t kStreamBytes = std::size_t{512} << 20; // source and target each
constexpr std::size_t kMemcpyBytes = std::size_t{256} << 20;

// Memory from `aligned_alloc` has to go back through `free`; the default `delete` would not match
// it.
struct FreeDeleter {
    void operator()(std::byte* p) const { std::free(p); }
};
using PageBuffer = std::unique_ptr<std::byte, FreeDeleter>;

// `bytes` should be a multiple of the page size. The buffer is null when memory runs out, which
// the caller must test, and its contents are not initialised.
PageBuffer pageAligned(std::size_t bytes) {
    return PageBuffer(static_cast<std::byte*>(std::aligned_alloc(kPage, bytes)));
}

/// Copies `bytes` (a multiple of 64) from `source` to `target`, both 64-byte aligned, with stores that
/// write whole lines past the cache instead of reading each target line first.
void streamingCopy(std::byte* target, const std::byte* source, std::size_t bytes) {
#if defined(__SSE2__)
    auto* to = reinterpret_cast<__m128i*>(target);
    const auto* from = reinterpret_cast<const __m128i*>(source);
    // Each pass moves four 16-byte vectors, one 64-byte line. A size of 80 bytes would make five
    // vectors, and the second pass would run past the end.
    for (std::size_t i = 0; i < bytes / sizeof(__m128i); i += 4) {
        const __m128i a = _mm_load_si128(from + i);
        const __m128i b = _mm_load_si128(from + i + 1);
        const __m128i c = _mm_load_si128(from + i + 2);
        const __m128i d = _mm_load_si128(from + i + 3);
        _mm_stream_si128(to + i, a);
        _mm_stream_si128(to + i + 1, b);
        _mm_stream_si128(to + i + 2, c);
        _mm_stream_si128(to + i + 3, d);
    }
    // Streaming stores are weakly ordered; the fence orders them before whatever the thread stores
    // next, such as its arrival at the barrier.
    _mm_sfence();
#else
    std::memcpy(target, source, bytes);
#endif
}

void pinTo(int core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

} // namespace

std::vector<int> affinityCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        for (int core = 0; core < CPU_SETSIZE; ++core) {
            if (CPU_ISSET(core, &set)) {
                cores.push_back(core);
            }
        }
    }
    // Never returns an empty list, because the caller takes a remainder by its size.
    if (cores.empty()) {
        cores.push_back(0);
    }
    return cores;
}

double streamingCopyBandwidth(int threads, int runs) {
    const PageBuffer source = pageAligned(kStreamBytes);
    const PageBuffer target = pageAligned(kStreamBytes);
    if (!source || !target) {
        std::cerr << "plumo-bench: no memory for the bandwidth probe\n";
        return 0.0;
    }
    const std::vector<int> cores = affinityCores();
    const auto parts = static_cast<std::size_t>(threads);
    // Whole pages per part keep every part aligned for the streaming copy. With 3 threads a part
    // is 43690 pages, and the last 2 of the 131072 pages stay unused.
    const std::size_t partBytes = kStreamBytes / parts / kPage * kPage;
    std::barrier sync(threads);
    Clock::time_point start;
    double best = 0.0;
    const auto work = [&](std::size_t part) {
        // With more threads than cores the list is used again from its start: on 4 cores, part 5
        // shares the core of part 1.
        pinTo(cores[part % cores.size()]);
        std::byte* from = source.get() + part * partBytes;
        std::byte* to = target.get() + part * partBytes;
        // Each thread faults in its own pages before any copy is timed.
        std::memset(from, static_cast<int>(part) + 1, partBytes);
        std::memset(to, 0, partBytes);
        for (int run = 0; run < runs; ++run) {
            // Three waits frame a run: all threads are ready, part 0 has set the clock, all copies
            // are done. Only part 0 touches `start` and `best`, so they need no lock.
            sync.arrive_and_wait();
            if (part == 0) {
                start = Clock::now();
            }
            sync.arrive_and_wait();
            streamingCopy(to, from, partBytes);
            sync.arrive_and_wait();
            if (part == 0) {
                const std::chrono::duration<double> seconds = Clock::now() - start;
                best = std::max(best, 2.0 * static_cast<double>(partBytes * parts) / seconds.count());
            }
        }
    };
    std::vector<std::jthread> workers;
    for (std::size_t part = 1; part < parts; ++part) {
        workers.emplace_back(work, part);
    }
    {
        // The calling thread copies part 0 and gets its affinity back afterwards.
        cpu_set_t previous;
        pthread_getaffinity_np(pthread_self(), sizeof(previous), &previous);
        work(0);
        pthread_setaffinity_np(pthread_self(), sizeof(previous), &previous);
    }
    // Destroying the `jthread` objects joins them, so no worker still uses the buffers or the
    // barrier afterwards.
    workers.clear();
    if (std::memcmp(target.get() + partBytes / 2, source.get() + partBytes / 2, 64) != 0) {
        std::cerr << "plumo-bench: the streaming copy check failed\n";
    }
    return best;
}

double memcpyBandwidth(int threads) {
    // Filling both vectors here touches their pages before the clock starts.
    std::vector<std::byte> source(kMemcpyBytes, std::byte{1});
    std::vector<std::byte> target(kMemcpyBytes);
    const auto parts = static_cast<std::size_t>(threads);
    double best = 0.0;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        // `threads` sets the number of pieces; TBB decides which threads run them.
        tbb::parallel_for(std::size_t{0}, parts, [&](std::size_t part) {
            // A part ends exactly where the next begins, so nothing is lost to rounding: 3 parts
            // meet at bytes 89478485 and 178956970.
            const std::size_t first = part * kMemcpyBytes / parts;
            const std::size_t last = (part + 1) * kMemcpyBytes / parts;
            std::memcpy(target.data() + first, source.data() + first, last - first);
        });
        const std::chrono::duration<double> seconds = Clock::now() - start;
        best = std::max(best, 2.0 * static_cast<double>(kMemcpyBytes) / seconds.count());
    }
    if (target[kMemcpyBytes / 2] != std::byte{1}) { // keeps the copy observable
        std::cerr << "plumo-bench: the memcpy check failed\n";
    }
    return best;
}
