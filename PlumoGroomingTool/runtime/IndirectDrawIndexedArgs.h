#pragma once

#include <cstdint>

namespace PlumoGroomingTool {

/// One indexed indirect draw command as the GPU reads it from an argument buffer: five unsigned 32-bit words,
/// 20 bytes.
struct IndirectDrawIndexedArgs {
    /// Indices drawn per instance.
    std::uint32_t indexCountPerInstance = 0;
    /// Instances drawn; 0 draws nothing.
    std::uint32_t instanceCount = 0;
    /// First index in the index buffer.
    std::uint32_t startIndex = 0;
    /// Added to every index before the vertex is fetched.
    std::uint32_t baseVertexIndex = 0;
    /// First instance id.
    std::uint32_t startInstance = 0;

    /// Equal when every word is.
    bool operator==(const IndirectDrawIndexedArgs&) const = default;
};

static_assert(sizeof(IndirectDrawIndexedArgs) == 20);

} // namespace PlumoGroomingTool
