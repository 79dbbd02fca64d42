/*
 * Measures JSON nesting in one pass with a counter and a string flag, using no recursion itself.
 */
#include "engine/assets/JsonLimits.h"

#include <fmt/format.h>

namespace engine {

Status JsonLimits::check(std::string_view text) const {
    int depth = 0;
    bool inString = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            if (c == '\\') {
                ++at; // the escaped character cannot end the string
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With maxDepth 2, `[[1]]` passes and `[[[` fails at byte 2.
            if (++depth > maxDepth) {
                return Status::failure(
                    StorageError::Unreadable,
                    fmt::format("the JSON is nested deeper than {} levels (at byte {})", maxDepth, at));
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Unmatched closers at depth 0 are ignored, since a negative count would let later
            // openers exceed the limit.
            --depth;
        }
    }
    return {};
}

} // namespace engine
