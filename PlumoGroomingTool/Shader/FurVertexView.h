#pragma once

#include "PlumoGroomingTool/Shader/RawVertexWriter.h"

#include <cstddef>
#include <glm/glm.hpp>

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
    std::size_t count() const { return records_.count(); }

    /// Position of record `vertex`.
    glm::vec3 position(std::size_t vertex) const;
    /// Writes the position of record `vertex`.
    void setPosition(std::size_t vertex, const glm::vec3& position) const;

    /// Writes the position, normal and tangent of record `vertex` at once.
    void setSurface(std::size_t vertex, const glm::vec3& position, const glm::vec3& normal,
                    const glm::vec4& tangent) const {
        const Surface surface{position, normal, tangent};
        records_.write(vertex, surface);
    }
    /// Starts loading the records [first, first + count) into the cache, ahead of writes to them.
    void prefetch(std::size_t first, std::size_t count) const { records_.prefetch(first, count); }

private:
    /// The first fields of a record, laid out as in `MeshBufferData`.
    struct Surface {
        glm::vec3 position;
        glm::vec3 normal;
        glm::vec4 tangent;
    };

    RawVertexWriter records_;
};

} // namespace PlumoGroomingTool
