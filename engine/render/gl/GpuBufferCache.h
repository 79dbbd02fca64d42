#pragma once

#include "engine/gpu/ComputeBuffer.h"
#include "engine/render/gl/RenderStats.h"

#include <cstdint>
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

    RenderStats& stats_;
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::uint64_t frame_ = 0;
};

} // namespace engine
