#pragma once

#include "engine/gpu/KernelBindings.h"
#include "engine/render/VertexLayout.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <span>
#include <type_traits>

namespace PlumoGroomingTool {

/// A kernel's read view of a raw vertex buffer: records of a given stride whose leading attributes are
/// packed as a `engine::VertexLayout` packs them. Raw buffers are addressed in 4-byte words, like a GPU's
/// byte-address buffers.
class RawVertexReader {
public:
    RawVertexReader() = default;
    /// The packed layout of exactly these attributes.
    static engine::VertexLayout layoutOf(std::initializer_list<engine::VertexAttribute> attributes);
    /// The buffer `id` read as records of `stride` bytes that start with the attributes of `layout`. A stride
    /// that is not a positive multiple of 4, or is shorter than `layout`, fails the dispatch.
    RawVertexReader(engine::KernelBindings& bindings, int id, int stride, const engine::VertexLayout& layout);

    /// Whole records in the buffer.
    std::size_t count() const { return count_; }
    /// The `T` at byte `offset` of record `vertex` (`vertex` < `count()`, `offset` a multiple of 4).
    template <class T>
    T read(std::size_t vertex, int offset) const {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        std::memcpy(static_cast<void*>(&value),
                    words_.data() + vertex * strideWords_ + static_cast<std::size_t>(offset) / 4, sizeof(T));
        return value;
    }

    /// Starts loading record `vertex` into the cache, ahead of reads from it.
    void prefetch(std::size_t vertex) const {
        if (vertex < count_) {
            __builtin_prefetch(words_.data() + vertex * strideWords_);
        }
    }

private:
    std::span<const float> words_;
    std::size_t strideWords_ = 0;
    std::size_t count_ = 0;
};

} // namespace PlumoGroomingTool
