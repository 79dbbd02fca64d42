#pragma once

#include "engine/gpu/KernelBindings.h"

#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>

namespace PlumoGroomingTool {

/// A kernel's write view of a raw vertex buffer: records of a given stride, addressed in 4-byte words like a
/// GPU's byte-address buffers.
class RawVertexWriter {
public:
    RawVertexWriter() = default;
    /// The buffer `id` written as records of `stride` bytes that hold at least `recordSize` bytes. A stride
    /// that is not a positive multiple of 4, or is shorter than `recordSize`, fails the dispatch.
    RawVertexWriter(engine::KernelBindings& bindings, int id, int stride, int recordSize);

    /// Whole records in the buffer.
    std::size_t count() const { return count_; }
    /// Writes `value` at the start of record `vertex` (`vertex` < `count()`).
    template <class T>
    void write(std::size_t vertex, const T& value) const {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(words_.data() + vertex * strideWords_, static_cast<const void*>(&value), sizeof(T));
    }

private:
    std::span<float> words_;
    std::size_t strideWords_ = 0;
    std::size_t count_ = 0;
};

} // namespace PlumoGroomingTool
