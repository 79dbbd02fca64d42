#pragma once

#include <vector>

/// The cores this process may run on (its affinity mask), in increasing order.
std::vector<int> affinityCores();

/// Bytes per second (each copied byte read once and written once) that `threads` threads, each pinned to
/// its own core of the process's affinity, move when they copy page-aligned buffers with streaming stores
/// that skip the cache; the best of `runs` copies of 512 MiB in all. What a frame's traffic can at most
/// reach on those cores.
double streamingCopyBandwidth(int threads, int runs);

/// Bytes per second (read + written) of one `memcpy` of 256 MiB split over `threads` oneTBB tasks on
/// unaligned heap buffers, best of five: the earlier, kinder bound, kept for comparison.
double memcpyBandwidth(int threads);
