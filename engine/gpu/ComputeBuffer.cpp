/*
 * Checks and carries out host access to compute buffers whose contents may also live on a device.
 * Handles share one Storage; element access validates the handle and the range, then has Storage
 * bring the host bytes up to date, and only then touches them. Writes of elements also mark the
 * side that now holds the newest data and advance contentVersion. A failed check logs an error and
 * leaves the contents unchanged.
 */
#include "engine/gpu/ComputeBuffer.h"

#include "engine/core/Log.h"
#include "engine/gpu/ComputeBufferStorage.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {

// Starts at 1 because id() returns 0 for a handle without a buffer.
std::atomic<std::uint64_t> nextId{1};

/// True when [start, start + count) lies inside [0, size).
bool fits(std::size_t start, std::size_t count, std::size_t size) {
    // Subtracting avoids the wrap that start + count could suffer. With size 10 and start 8, a
    // count of 2 fits and 3 does not; the first test keeps size - start from going below zero.
    return start <= size && count <= size - start;
}

} // namespace

ComputeBuffer::ComputeBuffer(std::size_t count, std::size_t stride, ComputeBufferType type) {
    // The division tests count * stride for overflow without computing it; stride is known to be
    // nonzero by then. On failure storage_ stays null, which isValid() reports as false.
    if (count == 0 || stride == 0 || count > SIZE_MAX / stride) {
        Log::error(
            fmt::format("ComputeBuffer: cannot make a buffer of {} elements of {} bytes.", count, stride));
        return;
    }
    storage_ = std::make_shared<Storage>();
    storage_->bytes.resize(count * stride);
    storage_->count = count;
    storage_->stride = stride;
    storage_->type = type;
    storage_->id = nextId.fetch_add(1, std::memory_order_relaxed);
}

bool ComputeBuffer::isValid() const {
    return storage_ && !storage_->released;
}

std::size_t ComputeBuffer::count() const {
    return isValid() ? storage_->count : 0;
}

std::size_t ComputeBuffer::stride() const {
    return isValid() ? storage_->stride : 0;
}

std::size_t ComputeBuffer::sizeBytes() const {
    return isValid() ? storage_->bytes.size() : 0;
}

ComputeBufferType ComputeBuffer::type() const {
    return storage_ ? storage_->type : ComputeBufferType::Structured;
}

void ComputeBuffer::addType(ComputeBufferType flags) {
    if (storage_) {
        storage_->type = storage_->type | flags;
    }
}

std::uint64_t ComputeBuffer::id() const {
    return storage_ ? storage_->id : 0;
}

std::uint64_t ComputeBuffer::contentVersion() const {
    return storage_ ? storage_->contentVersion : 0;
}

void ComputeBuffer::release() {
    if (isValid()) {
        // The flag sits in the shared Storage, so each copy of the handle turns invalid at once,
        // while id() and type() still answer.
        storage_->released = true;
        storage_->bytes = {};
        storage_->device.reset();
    }
}

void ComputeBuffer::write(std::span<const std::byte> source, std::size_t elementSize, std::size_t sourceStart,
                          std::size_t bufferStart, std::size_t count) {
    if (!isValid()) {
        Log::error("ComputeBuffer.setData: the buffer is not valid (never made or released).");
        return;
    }
    // Whole elements only: a 10-byte buffer holds 2 elements of 4 bytes, and its last 2 bytes are
    // out of reach.
    const std::size_t sourceCount = source.size() / elementSize;
    const std::size_t bufferCount = storage_->bytes.size() / elementSize;
    if (!fits(sourceStart, count, sourceCount) || !fits(bufferStart, count, bufferCount)) {
        Log::error(fmt::format("ComputeBuffer.setData: elements [{}, {}) of {} given to elements [{}, {}) "
                               "exceed the data or the buffer of {} bytes ({}-byte elements).",
                               sourceStart, sourceStart + count, sourceCount, bufferStart,
                               bufferStart + count, storage_->bytes.size(), elementSize));
        return;
    }
    // Must precede the copy: it downloads newer device contents, so a partial write keeps the
    // device's results outside its range. Done afterwards, the download would overwrite the new
    // bytes.
    storage_->hostWrites();
    // An empty range may come with null pointers, which memcpy does not accept.
    if (count > 0) {
        std::memcpy(storage_->bytes.data() + bufferStart * elementSize,
                    source.data() + sourceStart * elementSize, count * elementSize);
    }
    ++storage_->contentVersion;
}

void ComputeBuffer::read(std::span<std::byte> target, std::size_t elementSize, std::size_t targetStart,
                         std::size_t bufferStart, std::size_t count) const {
    if (!isValid()) {
        Log::error("ComputeBuffer.getData: the buffer is not valid (never made or released).");
        return;
    }
    const std::size_t targetCount = target.size() / elementSize;
    const std::size_t bufferCount = storage_->bytes.size() / elementSize;
    if (!fits(targetStart, count, targetCount) || !fits(bufferStart, count, bufferCount)) {
        Log::error(
            fmt::format("ComputeBuffer.getData: elements [{}, {}) of the buffer of {} bytes to elements "
                        "[{}, {}) of {} given exceed the buffer or the data ({}-byte elements).",
                        bufferStart, bufferStart + count, storage_->bytes.size(), targetStart,
                        targetStart + count, targetCount, elementSize));
        return;
    }
    storage_->toHost();
    if (count > 0) {
        std::memcpy(target.data() + targetStart * elementSize,
                    storage_->bytes.data() + bufferStart * elementSize, count * elementSize);
    }
}

std::string ComputeBuffer::viewError(std::size_t elementSize, std::size_t alignment) const {
    if (!isValid()) {
        return "the buffer is not valid (never made or released)";
    }
    const auto& s = *storage_;
    // A stride of 12 accepts 4-byte words but not 16-byte elements; with Raw, 4 such elements make
    // 48 bytes, which 16 divides, so that view is allowed.
    const bool word = s.stride % elementSize == 0;
    const bool raw = hasFlags(s.type, ComputeBufferType::Raw) && s.bytes.size() % elementSize == 0;
    if (!(word || raw) || alignment > alignof(std::max_align_t)) {
        return fmt::format("elements of {} bytes do not fit a buffer of {} elements of {} bytes{}",
                           elementSize, s.count, s.stride,
                           hasFlags(s.type, ComputeBufferType::Raw) ? "" : " without raw access");
    }
    return {};
}

std::span<std::byte> ComputeBuffer::bytes(std::size_t elementSize, std::size_t alignment,
                                          bool writable) const {
    if (auto error = viewError(elementSize, alignment); !error.empty()) {
        Log::error(fmt::format("ComputeBuffer.view: {}.", error));
        return {};
    }
    if (writable) {
        // The caller writes through the span later, so the download, the host-newer mark and the
        // version step all happen before it is handed out.
        storage_->hostWrites();
        ++storage_->contentVersion;
    } else {
        storage_->toHost();
    }
    return storage_->bytes;
}

std::uint32_t* ComputeBuffer::appendCounter() const {
    if (!isValid() || !hasFlags(storage_->type, ComputeBufferType::Append)) {
        Log::error("ComputeBuffer: the buffer is not a valid append buffer.");
        return nullptr;
    }
    // The returned pointer is writable, so the device's counter is fetched first and the host side
    // marked newer, which covers the bytes as well.
    storage_->hostWrites();
    return &storage_->counter;
}

void ComputeBuffer::setCounterValue(std::uint32_t value) {
    if (std::uint32_t* counter = appendCounter()) {
        *counter = value;
    }
}

std::uint32_t ComputeBuffer::counterValue() const {
    if (!isValid() || !storage_->isAppend()) {
        return 0;
    }
    // Fetches the counter alone; the bytes stay on the device and deviceNewer stays set.
    return storage_->deviceNewer && storage_->device ? storage_->device->downloadCounter()
                                                     : storage_->counter;
}

void ComputeBuffer::copyCount(const ComputeBuffer& source, ComputeBuffer& destination,
                              std::size_t destinationOffset) {
    if (!source.isValid() || !source.storage_->isAppend()) {
        Log::error("ComputeBuffer: the buffer is not a valid append buffer.");
        return;
    }
    if (!destination.isValid() || destinationOffset % sizeof(std::uint32_t) != 0 ||
        !fits(destinationOffset, sizeof(std::uint32_t), destination.sizeBytes())) {
        Log::error(fmt::format("ComputeBuffer.copyCount: byte offset {} is not a 4-byte aligned place in the "
                               "destination of {} bytes.",
                               destinationOffset, destination.sizeBytes()));
        return;
    }
    Storage& from = *source.storage_;
    Storage& to = *destination.storage_;
    // The counter goes straight from device to device when the source's newest value is there and
    // the destination has no host writes its device lacks; setting deviceNewer over those would
    // leave both sides newer. If copyCounter() returns false, the host path below runs.
    if (from.deviceNewer && from.device && to.device && !to.hostNewer &&
        from.device->copyCounter(*to.device, destinationOffset)) {
        to.deviceNewer = true;
        ++to.contentVersion;
        return;
    }
    const std::uint32_t value = source.counterValue();
    // write() counts in 4-byte elements, so byte offset 8 becomes element 2.
    destination.write(std::as_bytes(std::span(&value, 1)), sizeof(value), 0,
                      destinationOffset / sizeof(std::uint32_t), 1);
}

} // namespace engine
