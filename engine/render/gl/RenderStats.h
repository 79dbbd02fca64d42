#pragma once

#include <cstdint>

namespace engine {

/// Counters of the renderer's work since it started (or since `RenderSystem::resetStats`).
struct RenderStats {
    std::uint64_t frames = 0;
    std::uint64_t drawCalls = 0;
    /// GPU buffer uploads, and the uploads among them that had to (re)allocate the GL buffer's storage
    /// (a first upload or a size change); an unchanged size is rewritten in place.
    std::uint64_t bufferUploads = 0;
    std::uint64_t bufferReallocations = 0;
    std::uint64_t bufferBytesUploaded = 0;
    std::uint64_t textureUploads = 0;
};

} // namespace engine
