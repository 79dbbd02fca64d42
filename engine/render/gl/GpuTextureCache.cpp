/*
 * Keeps a GL texture for each engine texture that gets bound and refreshes it when its contents or
 * sampling settings differ from the last upload. Entries are keyed by address, with a weak pointer
 * to tell whether the object at that address is still the same one. The cache therefore never
 * keeps a texture alive, and endFrame drops copies whose texture is gone or has been idle too
 * long.
 */
#include "engine/render/gl/GpuTextureCache.h"

#include <epoxy/gl.h>

namespace engine {
namespace {

/// Frames a copy stays without being used.
constexpr std::uint64_t kKeepFrames = 120;

struct GlFormat {
    GLint internal;
    GLenum format;
    GLenum type;
};

GlFormat glFormat(TextureFormat format) {
    switch (format) {
    case TextureFormat::RGBAFloat:
        return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
    case TextureFormat::RFloat:
        return {GL_R32F, GL_RED, GL_FLOAT};
    case TextureFormat::RGBA32:
        break;
    }
    // Placed after the switch so that a value matching none of the cases also gets a valid format.
    return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

} // namespace

GpuTextureCache::GpuTextureCache(RenderStats& stats) : stats_(stats) {
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter reads mipmaps, which this single-level texture lacks; without
    // this line it would be incomplete and not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

GpuTextureCache::~GpuTextureCache() {
    for (auto& [key, entry] : entries_) {
        glDeleteTextures(1, &entry.name);
    }
    glDeleteTextures(1, &white_);
}

void GpuTextureCache::bind(const std::shared_ptr<Texture2D>& texture, int unit) {
    // The chosen unit stays active after the call, and upload relies on that because it works on
    // the texture bound there.
    glActiveTexture(GL_TEXTURE0 + unit);
    if (!texture || texture->width() < 1) {
        glBindTexture(GL_TEXTURE_2D, white_);
        return;
    }
    Entry& entry = entries_[texture.get()];
    if (entry.texture.lock() != texture) {
        // A new texture, or a new one at the address of a freed one.
        glDeleteTextures(1, &entry.name);
        // The fresh entry has uploaded set to false, which forces a full upload below.
        entry = Entry{texture};
        glGenTextures(1, &entry.name);
    }
    entry.lastUsedFrame = frame_;
    glBindTexture(GL_TEXTURE_2D, entry.name);
    // Sampling settings are applied only in upload, so changing just the filter or wrap mode sends
    // the pixels again as well.
    if (!entry.uploaded || entry.version != texture->contentVersion() ||
        entry.filter != texture->filterMode || entry.wrap != texture->wrapMode) {
        upload(entry, *texture);
    }
}

// Expects entry.name to be bound to the active unit already, as bind leaves it.
void GpuTextureCache::upload(Entry& entry, const Texture2D& texture) {
    const GlFormat format = glFormat(texture.format());
    // Rows are read as tightly packed, whatever alignment was set before.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (entry.uploaded && entry.width == texture.width() && entry.height == texture.height() &&
        entry.format == texture.format()) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width(), texture.height(), format.format, format.type,
                        texture.data().data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, format.internal, texture.width(), texture.height(), 0, format.format,
                     format.type, texture.data().data());
    }
    const bool bilinear = texture.filterMode == FilterMode::Bilinear;
    // The smaller levels are derived from level 0, so they must be rebuilt after each upload or
    // distant surfaces would show old contents.
    if (bilinear) {
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, bilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, bilinear ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = texture.wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    entry.uploaded = true;
    entry.version = texture.contentVersion();
    entry.width = texture.width();
    entry.height = texture.height();
    entry.format = texture.format();
    entry.filter = texture.filterMode;
    entry.wrap = texture.wrapMode;
    ++stats_.textureUploads;
}

void GpuTextureCache::endFrame() {
    ++frame_;
    std::erase_if(entries_, [&](const auto& item) {
        const Entry& entry = item.second;
        // With a live texture last bound in frame 10, the copy goes when frame_ reaches 131; an
        // expired one goes at the next call.
        if (entry.texture.expired() || entry.lastUsedFrame + kKeepFrames < frame_) {
            glDeleteTextures(1, &entry.name);
            return true;
        }
        return false;
    });
}

} // namespace engine
