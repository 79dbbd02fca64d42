/*
 * Owns one framebuffer whose colour and depth live in renderbuffers, which can be drawn into,
 * copied and read back but not sampled as textures. The GL names are created once; a resize only
 * gives the same renderbuffers new storage.
 */
#include "engine/render/gl/RenderTarget.h"

#include <cstring>
#include <epoxy/gl.h>
#include <glm/common.hpp>

namespace engine {

RenderTarget::RenderTarget(glm::ivec2 size) : size_(glm::max(size, glm::ivec2(1))) {
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &color_);
    glGenRenderbuffers(1, &depth_);
    allocate();
}

RenderTarget::~RenderTarget() {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
}

// Discards the previous contents and leaves the framebuffer bound without touching the viewport,
// so callers still need `bind` before drawing.
void RenderTarget::allocate() {
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size_.x, size_.y);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size_.x, size_.y);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
}

void RenderTarget::resize(glm::ivec2 size) {
    // Clamping comes before the comparison: a height of 0 becomes 1, so repeated calls with that
    // size match `size_` and do not reallocate.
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

void RenderTarget::blitToDefault(glm::ivec2 windowSize) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, windowSize.x, windowSize.y, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    // Points both the read and the draw binding back at this target, so later drawing does not
    // land in the window.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

FrameCapture RenderTarget::read() const {
    FrameCapture frame{size_.x, size_.y, {}};
    const std::size_t row = static_cast<std::size_t>(size_.x) * 4;
    std::vector<std::uint8_t> bottomUp(row * size_.y);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    // Rows are packed without padding, matching the row length of four bytes per pixel computed
    // above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    frame.pixels.resize(bottomUp.size());
    for (int y = 0; y < size_.y; ++y) {
        // GL returns the bottom row first, so rows are mirrored: with a height of 4, output row 0
        // comes from row 3 and row 3 from row 0.
        std::memcpy(&frame.pixels[y * row], &bottomUp[(size_.y - 1 - y) * row], row);
    }
    return frame;
}

} // namespace engine
