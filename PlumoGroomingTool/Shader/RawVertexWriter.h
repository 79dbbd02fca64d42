#pragma once

#include "engine/gpu/KernelBindings.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>

namespace PlumoGroomingTool {

/// A kernel's read-write view of a raw vertex buffer: records of a given stride, addressed in 4-byte words
/// like a GPU's byte-address buffers.
class RawVertexWriter {
public:
    RawVertexWriter() = default;
    /// The buffer `id` written as records of `stride` bytes that hold at least `recordSize` bytes. A stride
    /// that is not a positive multiple of 4, or is shorter than `recordSize`, fails the dispatch.
    RawVertexWriter(engine::KernelBindings& bindings, int id, int stride, int recordSize);

    /// Whole records in the buffer.
    std::size_t count() const { return count_; }
    /// Writes `value` at byte `offset` (a multiple of 4) of record `vertex` (`vertex` < `count()`).
    template <class T>
    void write(std::size_t vertex, const T& value, std::size_t offset = 0) const {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(word(vertex, offset), static_cast<const void*>(&value), sizeof(T));
    }
    /// Reads a `T` at byte `offset` of record `vertex`.
    template <class T>
    T read(std::size_t vertex, std::size_t offset = 0) const {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        std::memcpy(static_cast<void*>(&value), word(vertex, offset), sizeof(T));
        return value;
    }

    /// Starts loading the records [first, first + count) into the cache, ahead of writes to them.
    void prefetch(std::size_t first, std::size_t count) const {
        if (first >= count_) {
            return;
        }
        const auto* begin = reinterpret_cast<const char*>(word(first, 0));
        const auto* end = reinterpret_cast<const char*>(word(std::min(first + count, count_), 0));
        for (const char* line = begin; line < end; line += 64) {
            __builtin_prefetch(line, 1, 2);
        }
    }

private:
    float* word(std::size_t vertex, std::size_t offset) const {
        return words_.data() + vertex * strideWords_ + offset / 4;
    }

    std::span<float> words_;
    std::size_t strideWords_ = 0;
    std::size_t count_ = 0;
};

} // namespace PlumoGroomingTool
