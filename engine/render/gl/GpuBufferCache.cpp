#include "engine/render/gl/GpuBufferCache.h"

#include <epoxy/gl.h>

namespace engine {
namespace {

/// Frames a copy stays without being used.
constexpr std::uint64_t kKeepFrames = 120;

} // namespace

GpuBufferCache::GpuBufferCache(RenderStats& stats) : stats_(stats) {}

GpuBufferCache::~GpuBufferCache() {
    for (auto& [id, entry] : entries_) {
        glDeleteBuffers(1, &entry.name);
    }
}

unsigned int GpuBufferCache::upload(const ComputeBuffer& buffer) {
    if (!buffer.isValid()) {
        return 0;
    }
    Entry& entry = entries_[buffer.id()];
    if (entry.name == 0) {
        glGenBuffers(1, &entry.name);
    }
    entry.lastUsedFrame = frame_;
    if (entry.uploaded && entry.version == buffer.contentVersion()) {
        return entry.name;
    }
    const std::span<const std::byte> bytes = buffer.view<std::byte>();
    // The copy-write target leaves the vertex array state (element buffer binding) alone.
    glBindBuffer(GL_COPY_WRITE_BUFFER, entry.name);
    if (entry.uploaded && entry.size == bytes.size()) {
        glBufferSubData(GL_COPY_WRITE_BUFFER, 0, GLsizeiptr(bytes.size()), bytes.data());
    } else {
        glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(bytes.size()), bytes.data(), GL_DYNAMIC_DRAW);
        entry.size = bytes.size();
        ++stats_.bufferReallocations;
    }
    entry.uploaded = true;
    entry.version = buffer.contentVersion();
    ++stats_.bufferUploads;
    stats_.bufferBytesUploaded += bytes.size();
    return entry.name;
}

void GpuBufferCache::endFrame() {
    ++frame_;
    std::erase_if(entries_, [&](const auto& item) {
        if (item.second.lastUsedFrame + kKeepFrames < frame_) {
            glDeleteBuffers(1, &item.second.name);
            return true;
        }
        return false;
    });
}

} // namespace engine
