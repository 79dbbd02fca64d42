/*
 * Allocates, resizes and reads out an offscreen framebuffer of colour and depth-stencil
 * renderbuffers. With one sample the drawn framebuffer is also the one read; with more, a second
 * colour-only framebuffer receives a resolved copy first. The three ways out (copy, window blit,
 * readback) all go through resolved(), which moves the framebuffer bindings, so each of them binds
 * a known framebuffer again before it returns.
 */
#include "engine/render/gl/RenderTarget.h"

#include <algorithm>
#include <cstring>
#include <epoxy/gl.h>
#include <glm/common.hpp>

namespace engine {

RenderTarget::RenderTarget(glm::ivec2 size, int samples) : size_(glm::max(size, glm::ivec2(1))) {
    GLint maximum = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maximum);
    // A request for 16 samples under a driver maximum of 4 gives 4. The resolve objects exist only
    // while this is above 1, so it must not change after construction.
    samples_ = std::clamp(samples, 1, std::max(maximum, 1));
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &color_);
    glGenRenderbuffers(1, &depth_);
    if (samples_ > 1) {
        glGenFramebuffers(1, &resolveFramebuffer_);
        glGenRenderbuffers(1, &resolveColor_);
    }
    allocate();
}

RenderTarget::~RenderTarget() {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
    if (samples_ > 1) {
        glDeleteFramebuffers(1, &resolveFramebuffer_);
        glDeleteRenderbuffers(1, &resolveColor_);
    }
}

// Gives the existing renderbuffers new storage, so their previous contents are lost, and leaves
// the drawing framebuffer bound.
void RenderTarget::allocate() {
    // Zero samples asks GL for plain single-sample storage through the same multisample call.
    const GLsizei samples = samples_ > 1 ? samples_ : 0;
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size_.x, size_.y);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, size_.x, size_.y);
    if (samples_ > 1) {
        glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size_.x, size_.y);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
}

void RenderTarget::resize(glm::ivec2 size) {
    // A zero-sized attachment would make the framebuffer incomplete, so each side stays at least
    // 1.
    size = glm::max(size, glm::ivec2(1));
    if (size != size_) {
        size_ = size;
        allocate();
    }
}

void RenderTarget::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, size_.x, size_.y);
}

unsigned int RenderTarget::resolved() const {
    if (samples_ == 1) {
        return framebuffer_;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
    // GL allows no scaling while resolving samples, so both rectangles are equal; copyTo scales in
    // a second blit.
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return resolveFramebuffer_;
}

void RenderTarget::copyTo(const RenderTarget& target) const {
    // The argument is evaluated first, so this bind overrides the read binding that resolved()
    // leaves.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer_);
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, target.size_.x, target.size_.y, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer_);
}

void RenderTarget::blitToDefault(glm::ivec2 windowSize) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, windowSize.x, windowSize.y, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

FrameCapture RenderTarget::read() const {
    FrameCapture frame{size_.x, size_.y, {}};
    const std::size_t row = static_cast<std::size_t>(size_.x) * 4;
    std::vector<std::uint8_t> bottomUp(row * size_.y);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    frame.pixels.resize(bottomUp.size());
    for (int y = 0; y < size_.y; ++y) {
        // GL returns the bottom row first: with 4 rows, output row 0 comes from row 3.
        std::memcpy(&frame.pixels[y * row], &bottomUp[(size_.y - 1 - y) * row], row);
    }
    return frame;
}

} // namespace engine
