#pragma once

#include "engine/render/Texture2D.h"
#include "engine/render/gl/RenderStats.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace engine {

/// GL copies of `Texture2D`s: each is uploaded (with mipmaps when bilinear) when its content version or its
/// sampling settings changed, reusing its storage when size and format stay. Copies of textures not used for
/// a while are freed. Needs the GL context for its whole life.
class GpuTextureCache {
public:
    explicit GpuTextureCache(RenderStats& stats);
    ~GpuTextureCache();
    GpuTextureCache(const GpuTextureCache&) = delete;
    GpuTextureCache& operator=(const GpuTextureCache&) = delete;

    /// Binds the up-to-date copy of `texture` (white when null or empty) to texture unit `unit`.
    void bind(const std::shared_ptr<Texture2D>& texture, int unit);
    /// Frees copies unused for a while; call once per frame.
    void endFrame();

private:
    struct Entry {
        std::weak_ptr<Texture2D> texture;
        unsigned int name = 0;
        std::uint64_t version = 0;
        bool uploaded = false;
        int width = 0, height = 0;
        TextureFormat format = TextureFormat::RGBA32;
        FilterMode filter = FilterMode::Bilinear;
        TextureWrapMode wrap = TextureWrapMode::Repeat;
        std::uint64_t lastUsedFrame = 0;
    };

    void upload(Entry& entry, const Texture2D& texture);

    RenderStats& stats_;
    std::unordered_map<const Texture2D*, Entry> entries_;
    unsigned int white_ = 0;
    std::uint64_t frame_ = 0;
};

} // namespace engine
