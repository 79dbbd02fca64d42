#pragma once

#include "engine/storage/Result.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace engine {

/// Bounds on the shape of a CBOR item, checked before it is decoded. The decoder recurses once per
/// nesting level, so a file of deeply nested arrays would otherwise overflow the stack.
struct CborLimits {
    /// Deepest nesting of arrays, maps and tags (the outermost item is at depth 0).
    int maxDepth = 64;
    /// Most data items (scalars, strings, arrays, maps, tags) the whole item may hold.
    std::size_t maxItems = std::size_t{1} << 24;

    /// Walks the structure of `bytes` without decoding it: fails as `StorageError::Unreadable` when it is
    /// cut off, malformed, nested deeper than `maxDepth` or holds more than `maxItems` items. Trailing
    /// bytes after the first item are left to the decoder.
    Status check(std::span<const std::uint8_t> bytes) const;
};

} // namespace engine
