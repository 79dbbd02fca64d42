#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

/// Identifier of an animator parameter name: the 32-bit FNV-1a hash of its bytes, read as a signed
/// integer. It depends on nothing but the name, so it is the same in every run, on every platform and at
/// compile time; parameters are stored and looked up by it.
constexpr std::int32_t animatorHash(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    }
    return static_cast<std::int32_t>(hash);
}

} // namespace engine
