#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine {

/// The copy of a `ComputeBuffer` that a `GpuDevice` keeps in its own memory. The buffer tracks which side
/// holds the newest contents and asks the device copy for them when host code reads or writes.
class DeviceBuffer {
public:
    /// A copy of the contents on its way to the host (`startRead`).
    class PendingRead {
    public:
        virtual ~PendingRead() = default;
        /// The contents as they were when the read started; empty when the device is gone.
        virtual std::vector<std::byte> finish() = 0;
    };

    virtual ~DeviceBuffer() = default;
    /// Starts copying the contents toward the host without waiting for the device (null when the device
    /// cannot; the caller then downloads).
    virtual std::unique_ptr<PendingRead> startRead() = 0;
    /// Copies the device's contents into `bytes` (the buffer's size) and, for an append buffer, its counter
    /// into `counter` (null for other buffers).
    virtual void download(std::span<std::byte> bytes, std::uint32_t* counter) = 0;
    /// The device's append counter.
    virtual std::uint32_t downloadCounter() = 0;
    /// Writes the device's append counter as a uint32 at byte `offset` of `destination`, on the device;
    /// false when the two copies cannot meet there (then the caller goes through host memory).
    virtual bool copyCounter(DeviceBuffer& destination, std::size_t offset) = 0;
};

} // namespace engine
