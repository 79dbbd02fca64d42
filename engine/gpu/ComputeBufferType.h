#pragma once

#include <cstdint>

namespace engine {

/// How a buffer is used. Flags combine: a mesh vertex buffer that kernels write is `Vertex | Raw`.
enum class ComputeBufferType : std::uint32_t {
    Structured = 0,              ///< elements of `stride` bytes
    Append = 1u << 0,            ///< structured, with a hidden counter that kernels append through
    Raw = 1u << 1,               ///< byte-addressed: views of any word type that divides the size
    IndirectArguments = 1u << 2, ///< dispatch or draw arguments (32-bit words)
    Vertex = 1u << 3,            ///< a mesh vertex buffer
    Index = 1u << 4,             ///< a mesh index buffer
};

constexpr ComputeBufferType operator|(ComputeBufferType a, ComputeBufferType b) {
    return static_cast<ComputeBufferType>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

/// True when every flag of `flags` is set in `type`.
constexpr bool hasFlags(ComputeBufferType type, ComputeBufferType flags) {
    return (static_cast<std::uint32_t>(type) & static_cast<std::uint32_t>(flags)) ==
           static_cast<std::uint32_t>(flags);
}

} // namespace engine
