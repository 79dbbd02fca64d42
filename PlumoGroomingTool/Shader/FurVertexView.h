#pragma once

#include "engine/gpu/KernelBindings.h"

#include <cstddef>
#include <cstring>
#include <glm/glm.hpp>
#include <span>
#include <type_traits>

namespace PlumoGroomingTool {

/// A kernel's writable view of the fur mesh vertex buffer: records of a run-time stride that start with the
/// position, normal and tangent of `MeshBufferData`. Addressed in 4-byte words, like a GPU's byte-address
/// buffers. An invocation writes only the vertices of its own nodes.
class FurVertexView {
public:
    FurVertexView() = default;
    /// The buffer `id` as records of `stride` bytes. A stride that is not a positive multiple of 4, or is too
    /// short for position, normal and tangent, fails the dispatch.
    FurVertexView(engine::KernelBindings& bindings, int id, int stride);

    /// Whole records in the buffer.
    std::size_t count() const { return count_; }

    glm::vec3 position(std::size_t vertex) const;
    void setPosition(std::size_t vertex, const glm::vec3& position) const;
    void setNormal(std::size_t vertex, const glm::vec3& normal) const;
    void setTangent(std::size_t vertex, const glm::vec4& tangent) const;

private:
    template <class T>
    T read(std::size_t vertex, std::size_t offset) const {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        std::memcpy(static_cast<void*>(&value), word(vertex, offset), sizeof(T));
        return value;
    }
    template <class T>
    void write(std::size_t vertex, std::size_t offset, const T& value) const {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(word(vertex, offset), &value, sizeof(T));
    }
    float* word(std::size_t vertex, std::size_t offset) const {
        return words_.data() + vertex * strideWords_ + offset / 4;
    }

    std::span<float> words_;
    std::size_t strideWords_ = 0;
    std::size_t count_ = 0;
};

} // namespace PlumoGroomingTool
