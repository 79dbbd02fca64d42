#pragma once

#include "engine/gpu/ComputeBuffer.h"
#include "engine/render/VertexLayout.h"
#include "engine/render/gl/RenderStats.h"

#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>

namespace engine {

/// GL copies of `ComputeBuffer`s (mesh vertex and index buffers written on the CPU device). A copy is
/// uploaded when the buffer's content version changed — so at most once per frame however often it is
/// drawn — rewriting the storage in place when the size is unchanged. Copies not used for a while are
/// freed. Needs the GL context for its whole life.
class GpuBufferCache {
public:
    explicit GpuBufferCache(RenderStats& stats);
    ~GpuBufferCache();
    GpuBufferCache(const GpuBufferCache&) = delete;
    GpuBufferCache& operator=(const GpuBufferCache&) = delete;

    /// The GL buffer holding the current contents of `buffer`; 0 when the buffer is not valid.
    unsigned int upload(const ComputeBuffer& buffer);
    /// A vertex array reading the up-to-date `vertices` as records of `layout` (attribute i at shader
    /// location i; bone weights and indices are not read) with `indices` as its index buffer; 0 when either
    /// buffer is not valid.
    unsigned int vertexArray(const ComputeBuffer& vertices, const VertexLayout& layout,
                             const ComputeBuffer& indices);
    /// Frees copies unused for a while; call once per frame.
    void endFrame();

private:
    struct Entry {
        unsigned int name = 0;
        std::uint64_t version = 0;
        std::size_t size = 0;
        bool uploaded = false;
        std::uint64_t lastUsedFrame = 0;
    };

    struct VertexArray {
        unsigned int name = 0;
        std::uint64_t lastUsedFrame = 0;
    };
    /// Vertex buffer id, index buffer id, layout mask.
    using VertexArrayKey = std::tuple<std::uint64_t, std::uint64_t, std::uint32_t>;

    RenderStats& stats_;
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::map<VertexArrayKey, VertexArray> vertexArrays_;
    std::uint64_t frame_ = 0;
};

} // namespace engine
