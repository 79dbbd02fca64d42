#pragma once

#include "engine/render/gl/RenderStats.h"
#include "engine/render/gl/RenderTarget.h"

#include <glm/vec2.hpp>

namespace engine {

/// Draws one whole frame into the offscreen target: the scene's cameras, then the UI. Owns every GL
/// resource of the renderer; needs the GL context for its whole life.
class FrameRenderer {
public:
    explicit FrameRenderer(glm::ivec2 size);
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    /// Renders a frame of `size` pixels (the target follows the size).
    void render(glm::ivec2 size);

    const RenderTarget& target() const { return target_; }
    /// True once a frame was rendered.
    bool hasFrame() const { return hasFrame_; }
    RenderStats& stats() { return stats_; }

private:
    RenderTarget target_;
    RenderStats stats_;
    bool hasFrame_ = false;
};

} // namespace engine
