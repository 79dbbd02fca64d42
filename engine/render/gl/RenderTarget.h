#pragma once

#include "engine/render/gl/FrameCapture.h"

#include <glm/vec2.hpp>

namespace engine {

/// The offscreen framebuffer every frame is drawn into: RGBA8 colour and a 24-bit depth buffer. A window
/// copies it to the screen; captures read it. Needs a current GL context for its whole life.
class RenderTarget {
public:
    explicit RenderTarget(glm::ivec2 size);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    glm::ivec2 size() const { return size_; }
    /// Reallocates the attachments when the size differs (a resized window).
    void resize(glm::ivec2 size);
    /// Binds it for drawing and sets the viewport to the whole target.
    void bind() const;
    /// Copies the colour to the default framebuffer (the window's back buffer).
    void blitToDefault(glm::ivec2 windowSize) const;
    /// Reads the colour back, rows from the top.
    FrameCapture read() const;

private:
    void allocate();

    glm::ivec2 size_;
    unsigned int framebuffer_ = 0;
    unsigned int color_ = 0;
    unsigned int depth_ = 0;
};

} // namespace engine
