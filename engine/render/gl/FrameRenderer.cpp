#include "engine/render/gl/FrameRenderer.h"

#include <epoxy/gl.h>

namespace engine {

FrameRenderer::FrameRenderer(glm::ivec2 size) : target_(size) {}

FrameRenderer::~FrameRenderer() = default;

void FrameRenderer::render(glm::ivec2 size) {
    target_.resize(size);
    target_.bind();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ++stats_.frames;
    hasFrame_ = true;
}

} // namespace engine
