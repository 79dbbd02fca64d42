#pragma once

#include "engine/render/gl/FrameCapture.h"

#include <glm/vec2.hpp>

namespace engine {

/// The offscreen framebuffer every frame is drawn into: RGBA8 colour and a 24-bit depth buffer, with
/// `samples` samples per pixel (multisampling) when more than 1. A multisampled target is resolved into a
/// one-sample copy before a window shows it or a capture reads it. Needs a current GL context for its whole
/// life.
class RenderTarget {
public:
    /// A target of `size` pixels; `samples` is clamped to 1..the driver's maximum.
    explicit RenderTarget(glm::ivec2 size, int samples = 1);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    glm::ivec2 size() const { return size_; }
    /// Samples per pixel.
    int samples() const { return samples_; }
    /// Reallocates the attachments when the size differs (a resized window).
    void resize(glm::ivec2 size);
    /// Binds it for drawing and sets the viewport to the whole target.
    void bind() const;
    /// Copies the colour into `target`'s, scaled (bilinear) to its size.
    void copyTo(const RenderTarget& target) const;
    /// Copies the colour to the default framebuffer (the window's back buffer).
    void blitToDefault(glm::ivec2 windowSize) const;
    /// Reads the colour back, rows from the top.
    FrameCapture read() const;

private:
    void allocate();
    /// The framebuffer holding the one-sample colour: the resolved copy, or the target itself.
    unsigned int resolved() const;

    glm::ivec2 size_;
    int samples_ = 1;
    unsigned int framebuffer_ = 0;
    unsigned int color_ = 0;
    unsigned int depth_ = 0;
    unsigned int resolveFramebuffer_ = 0;
    unsigned int resolveColor_ = 0;
};

} // namespace engine
