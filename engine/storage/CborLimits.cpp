/*
 * Walks one CBOR item header by header in a flat loop, so deep nesting costs entries in a vector
 * instead of stack frames. The vector holds how many children each open container still expects:
 * an item with children pushes a counter, and an item that completes is counted against the
 * innermost one. The walk ends once no container is open, which is after the first item.
 */
#include "engine/storage/CborLimits.h"

#include <fmt/format.h>
#include <limits>
#include <string>
#include <vector>

namespace engine {
namespace {

/// Marks a container of indefinite length, which ends at a break byte.
constexpr std::uint64_t kIndefinite = std::numeric_limits<std::uint64_t>::max();

Status malformed(std::size_t offset, const std::string& reason) {
    return Status::failure(StorageError::Unreadable,
                           fmt::format("malformed CBOR at byte {}: {}", offset, reason));
}

} // namespace

Status CborLimits::check(std::span<const std::uint8_t> bytes) const {
    // Children still expected by each open container, innermost last.
    std::vector<std::uint64_t> open;
    std::size_t at = 0;
    std::size_t items = 0;
    // One item closed: count it against its container, closing every container it completes.
    auto close = [&open] {
        // A container whose counter reaches zero is itself a finished child of the next one out,
        // hence the loop: in [[7]] the 7 takes both counters from 1 to 0 and pops both. An
        // indefinite container stops it, since only a break ends that one.
        while (!open.empty() && open.back() != kIndefinite && --open.back() == 0) {
            open.pop_back();
        }
    };
    do {
        const std::size_t start = at;
        if (at >= bytes.size()) {
            return malformed(start, "the data is cut off");
        }
        const std::uint8_t initial = bytes[at++];
        const int major = initial >> 5;
        const int info = initial & 0x1f;
        std::uint64_t argument = 0;
        if (info < 24) {
            argument = static_cast<std::uint64_t>(info);
        } else if (info <= 27) {
            // Info 24 to 27 means 1, 2, 4 or 8 big-endian bytes follow: 0x19 0x01 0x00 has info
            // 25, so two bytes give 256.
            const std::size_t size = std::size_t{1} << (info - 24);
            if (bytes.size() - at < size) {
                return malformed(start, "the data is cut off");
            }
            for (std::size_t i = 0; i < size; ++i) {
                argument = (argument << 8) | bytes[at++];
            }
        } else if (info != 31 || major == 0 || major == 1 || major == 6) {
            return malformed(start, "reserved additional information");
        }
        const bool indefinite = info == 31;
        if (major == 7 && indefinite) {
            if (open.empty() || open.back() != kIndefinite) {
                return malformed(start, "a break outside an item of indefinite length");
            }
            open.pop_back();
            close();
            // In a do-while loop this goes to the condition, so the break that closes the
            // outermost item ends the walk.
            continue;
        }
        if (++items > maxItems) {
            return Status::failure(StorageError::Unreadable,
                                   fmt::format("the CBOR data holds more than {} items", maxItems));
        }
        const std::uint64_t remaining = bytes.size() - at;
        std::uint64_t children = 0;
        switch (major) {
        case 2:
        case 3:
            if (indefinite) {
                children = kIndefinite;
            } else if (argument > remaining) {
                return malformed(start, "a string longer than the data");
            } else {
                at += static_cast<std::size_t>(argument);
            }
            break;
        case 4:
        case 5: {
            // Every child takes at least one byte.
            const std::uint64_t perEntry = major == 5 ? 2 : 1;
            // Dividing the bytes left, not multiplying the count, keeps a huge count from
            // overflowing: a map of 5 entries with 9 bytes left fails, as 9 / 2 is 4. It also
            // keeps a real count from equalling kIndefinite.
            if (indefinite) {
                children = kIndefinite;
            } else if (argument > remaining / perEntry) {
                return malformed(start, "more entries than the data can hold");
            } else {
                children = argument * perEntry;
            }
            break;
        }
        case 6:
            children = 1;
            break;
        default:
            break;
        }
        if (children == 0) {
            close();
        } else {
            // Empty containers are never pushed, so they do not count as a level.
            if (static_cast<int>(open.size()) >= maxDepth) {
                return Status::failure(
                    StorageError::Unreadable,
                    fmt::format("the CBOR data is nested deeper than {} levels", maxDepth));
            }
            open.push_back(children);
        }
    } while (!open.empty());
    return {};
}

} // namespace engine
