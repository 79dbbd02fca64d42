#pragma once

#include <cstdint>

namespace PlumoGroomingTool {

/// One indexed indirect draw command as the GPU reads it from an argument buffer: five unsigned 32-bit words,
/// 20 bytes.
struct IndirectDrawIndexedArgs {
    std::uint32_t indexCountPerInstance = 0;
    std::uint32_t instanceCount = 0;
    std::uint32_t startIndex = 0;
    std::uint32_t baseVertexIndex = 0;
    std::uint32_t startInstance = 0;

    bool operator==(const IndirectDrawIndexedArgs&) const = default;
};

static_assert(sizeof(IndirectDrawIndexedArgs) == 20);

} // namespace PlumoGroomingTool
