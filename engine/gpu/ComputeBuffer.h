#pragma once

#include "engine/gpu/AppendBufferView.h"
#include "engine/gpu/ComputeBufferType.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ranges>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

/// A buffer the compute kernels read and write, on whichever device runs them, of `count` elements of
/// `stride` bytes, zero-filled when made.
///
/// Objects are handles: copies refer to the same buffer, and `release()` frees it for every handle (later use
/// logs an error). A default-constructed handle refers to no buffer. Members are for the main thread; kernels
/// reach the contents through the views their bindings hand out at dispatch.
///
/// Ranges in `setData` / `getData` count elements of the data's own type T: element i of the buffer is the
/// sizeof(T) bytes at byte i × sizeof(T). A range outside the data or the buffer logs an error and does
/// nothing.
class ComputeBuffer {
public:
    ComputeBuffer() = default;
    /// A count or stride of 0 logs an error and gives a handle that is not valid.
    ComputeBuffer(std::size_t count, std::size_t stride,
                  ComputeBufferType type = ComputeBufferType::Structured);

    /// True for a handle to a buffer that was made and not released.
    bool isValid() const;
    /// Element count, stride and size in bytes; 0 when not valid.
    std::size_t count() const;
    std::size_t stride() const;
    std::size_t sizeBytes() const;
    ComputeBufferType type() const;
    /// True when every flag of `flags` is set.
    bool hasType(ComputeBufferType flags) const { return hasFlags(type(), flags); }
    /// Adds usage flags, e.g. raw access for a mesh's vertex buffer.
    void addType(ComputeBufferType flags);
    /// A number unique to this buffer among all buffers made (0 for no buffer); stable until the program
    /// ends.
    std::uint64_t id() const;
    /// Advances with every write: `setData`, a writable view (a kernel binding it writable), `copyCount`.
    std::uint64_t contentVersion() const;
    /// Frees the contents for every handle; does nothing for a handle that is not valid.
    void release();

    /// Writes all of `data` from element 0.
    template <std::ranges::contiguous_range R>
    void setData(const R& data) {
        setData(data, 0, 0, std::ranges::size(data));
    }
    /// Writes `count` elements of `data` from `dataStart` to the buffer from element `bufferStart`.
    template <std::ranges::contiguous_range R>
    void setData(const R& data, std::size_t dataStart, std::size_t bufferStart, std::size_t count) {
        using T = std::ranges::range_value_t<R>;
        static_assert(std::is_trivially_copyable_v<T>);
        write(std::as_bytes(std::span(std::ranges::data(data), std::ranges::size(data))), sizeof(T),
              dataStart, bufferStart, count);
    }

    /// Fills all of `out` from element 0.
    template <std::ranges::contiguous_range R>
    void getData(R&& out) const {
        getData(out, 0, 0, std::ranges::size(out));
    }
    /// Reads `count` elements from element `bufferStart` into `out` from `outStart`.
    template <std::ranges::contiguous_range R>
    void getData(R&& out, std::size_t outStart, std::size_t bufferStart, std::size_t count) const {
        using T = std::remove_reference_t<std::ranges::range_reference_t<R>>;
        static_assert(std::is_trivially_copyable_v<T> && !std::is_const_v<T>);
        read(std::as_writable_bytes(std::span(std::ranges::data(out), std::ranges::size(out))), sizeof(T),
             outStart, bufferStart, count);
    }
    /// The whole contents as elements of T (empty, with an error, when T does not fit; see `view`).
    template <class T>
    std::vector<T> getData() const {
        auto elements = view<T>();
        return {elements.begin(), elements.end()};
    }

    /// The whole contents as elements of T. T must be the element type or a word of it (the stride a multiple
    /// of sizeof(T)), or, with `Raw`, any type whose size divides the buffer size. Otherwise, or when not
    /// valid, logs an error and returns an empty span. A writable view counts as a write.
    template <class T>
    std::span<T> view() {
        return cast<T>(bytes(sizeof(T), alignof(T), !std::is_const_v<T>));
    }
    template <class T>
    std::span<const T> view() const {
        return cast<const T>(bytes(sizeof(T), alignof(T), false));
    }
    /// The elements and hidden counter of an append buffer (empty, with an error, for other buffers).
    template <class T>
    AppendBufferView<T> appendView() {
        auto elements = view<T>();
        std::uint32_t* counter = appendCounter();
        return elements.empty() || counter == nullptr ? AppendBufferView<T>{}
                                                      : AppendBufferView<T>{elements, counter};
    }

    /// Sets the hidden counter of an append buffer (kernels append from there).
    void setCounterValue(std::uint32_t value);
    /// The hidden counter of an append buffer (0 for other buffers).
    std::uint32_t counterValue() const;
    /// Writes the counter of the append buffer `source` as a uint32 at byte `destinationOffset` of
    /// `destination` (4-byte aligned).
    static void copyCount(const ComputeBuffer& source, ComputeBuffer& destination,
                          std::size_t destinationOffset);

    /// What the handles of one buffer share; defined for the compute devices in `ComputeBufferStorage.h`.
    struct Storage;

    /// Handles are equal when they refer to the same buffer.
    bool operator==(const ComputeBuffer& other) const { return storage_ == other.storage_; }

private:
    friend class KernelBindings;
    friend class GlComputeDevice;
    friend class AsyncReadback;

    template <class T>
    static std::span<T> cast(std::span<std::byte> bytes) {
        static_assert(std::is_trivially_copyable_v<T>);
        return {reinterpret_cast<T*>(bytes.data()), bytes.size() / sizeof(T)};
    }
    void write(std::span<const std::byte> source, std::size_t elementSize, std::size_t sourceStart,
               std::size_t bufferStart, std::size_t count);
    void read(std::span<std::byte> target, std::size_t elementSize, std::size_t targetStart,
              std::size_t bufferStart, std::size_t count) const;
    std::span<std::byte> bytes(std::size_t elementSize, std::size_t alignment, bool writable) const;
    /// Why a view of elements of `elementSize` bytes is not possible ("" when it is).
    std::string viewError(std::size_t elementSize, std::size_t alignment) const;
    std::uint32_t* appendCounter() const;

    std::shared_ptr<Storage> storage_;
};

} // namespace engine
