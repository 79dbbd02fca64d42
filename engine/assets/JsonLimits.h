#pragma once

#include "engine/storage/Result.h"

#include <string_view>

namespace engine {

/// Bounds on the nesting of JSON text, checked before it is parsed. Parsers and the code that walks or
/// copies what they built recurse once per nesting level, so a small file of deeply nested arrays would
/// otherwise overflow the stack.
struct JsonLimits {
    /// Most arrays and objects open at once (`[[1]]` opens two).
    int maxDepth = 64;

    /// Fails as `StorageError::Unreadable` when `text` opens more than `maxDepth` arrays and objects at
    /// once. Only brackets outside strings count; whether the text is JSON at all is left to the parser.
    Status check(std::string_view text) const;
};

} // namespace engine
