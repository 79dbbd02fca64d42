#pragma once

#include "engine/gpu/ComputeBuffer.h"
#include "engine/gpu/DeviceBuffer.h"

#include <atomic>
#include <memory>

namespace engine {

/// What a `ComputeBuffer` handle refers to: host bytes and, once a device dispatch used the buffer, the
/// device's copy. At most one side is newer than the other; host access brings the host bytes up to date
/// first. For the engine's devices only.
struct ComputeBuffer::Storage {
    std::vector<std::byte> bytes; // allocated with the default new alignment (16 bytes)
    std::size_t count = 0;
    std::size_t stride = 0;
    ComputeBufferType type = ComputeBufferType::Structured;
    std::uint64_t id = 0;
    std::uint64_t contentVersion = 0;
    alignas(std::atomic_ref<std::uint32_t>::required_alignment) std::uint32_t counter = 0;
    bool released = false;
    std::unique_ptr<DeviceBuffer> device;
    bool deviceNewer = false; ///< the device copy has writes the host bytes lack
    bool hostNewer = true;    ///< the host bytes have writes the device copy lacks

    bool isAppend() const { return hasFlags(type, ComputeBufferType::Append); }
    /// Brings the host bytes (and counter) up to date from the device copy.
    void toHost() {
        if (deviceNewer && device) {
            device->download(bytes, isAppend() ? &counter : nullptr);
        }
        deviceNewer = false;
    }
    /// `toHost`, then records that host code is about to write.
    void hostWrites() {
        toHost();
        hostNewer = true;
    }
};

} // namespace engine
