/*
 * Keeps a GL copy of each compute buffer by its id, and vertex arrays that tie pairs of copies to
 * a vertex layout. `vertexArray` refreshes both buffers through `upload` before it looks up the
 * array, and `endFrame` advances the frame counter by which both maps judge age.
 */
#include "engine/render/gl/GpuBufferCache.h"

#include "engine/gpu/GlComputeDevice.h"

#include <epoxy/gl.h>

namespace engine {
namespace {

/// Frames a copy stays without being used.
constexpr std::uint64_t kKeepFrames = 120;

} // namespace

GpuBufferCache::GpuBufferCache(RenderStats& stats) : stats_(stats) {}

GpuBufferCache::~GpuBufferCache() {
    for (auto& [key, vertexArray] : vertexArrays_) {
        glDeleteVertexArrays(1, &vertexArray.name);
    }
    for (auto& [id, entry] : entries_) {
        glDeleteBuffers(1, &entry.name);
    }
}

// Creates the GL name on first use and keeps it when the storage is reallocated, so vertex arrays
// that recorded the name stay usable. Even a call that uploads nothing marks the copy as used in
// this frame.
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
    // Passes 0 as the present storage size until a first upload has succeeded. When this returns
    // false, the bytes take the CPU path below.
    if (GlComputeDevice::copyToGlBuffer(buffer, entry.name, entry.uploaded ? entry.size : 0)) {
        // The kernels wrote it on the GL compute device: copied there, never read back.
        if (!entry.uploaded || entry.size != buffer.sizeBytes()) {
            entry.size = buffer.sizeBytes();
            ++stats_.bufferReallocations;
        }
        entry.uploaded = true;
        entry.version = buffer.contentVersion();
        ++stats_.bufferUploads;
        stats_.bufferBytesUploaded += buffer.sizeBytes();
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

unsigned int GpuBufferCache::vertexArray(const ComputeBuffer& vertices, const VertexLayout& layout,
                                         const ComputeBuffer& indices) {
    const GLuint vertexBuffer = upload(vertices);
    const GLuint indexBuffer = upload(indices);
    if (vertexBuffer == 0 || indexBuffer == 0) {
        return 0;
    }
    // The layout mask is part of the key, so the same two buffers read with another layout get
    // their own vertex array.
    VertexArray& vertexArray = vertexArrays_[{vertices.id(), indices.id(), layout.mask()}];
    vertexArray.lastUsedFrame = frame_;
    if (vertexArray.name != 0) {
        return vertexArray.name;
    }
    glGenVertexArrays(1, &vertexArray.name);
    glBindVertexArray(vertexArray.name);
    // `glVertexAttribPointer` records the buffer bound here, so this binding must come before the
    // loop.
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    for (const VertexAttributeDescriptor& attribute : layout.attributes()) {
        const auto location = static_cast<GLuint>(attribute.attribute);
        if (attribute.attribute > VertexAttribute::TexCoord3) {
            continue;
        }
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, attribute.dimension, GL_FLOAT, GL_FALSE, layout.stride(),
                              reinterpret_cast<const void*>(static_cast<std::size_t>(attribute.offset)));
    }
    // The element buffer binding belongs to the bound vertex array, so it is set before the
    // unbind. Unbinding then keeps later element buffer bindings from changing this array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBindVertexArray(0);
    return vertexArray.name;
}

void GpuBufferCache::endFrame() {
    ++frame_;
    // An entry last used in frame 10 survives until the counter reaches 131, the first value above
    // 10 + 120. Using a vertex array also marks its two buffers, so an array never outlives a
    // buffer it reads.
    std::erase_if(vertexArrays_, [&](const auto& item) {
        if (item.second.lastUsedFrame + kKeepFrames < frame_) {
            glDeleteVertexArrays(1, &item.second.name);
            return true;
        }
        return false;
    });
    std::erase_if(entries_, [&](const auto& item) {
        if (item.second.lastUsedFrame + kKeepFrames < frame_) {
            glDeleteBuffers(1, &item.second.name);
            return true;
        }
        return false;
    });
}

} // namespace engine
