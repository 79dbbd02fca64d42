#include "engine/render/gl/FrameRenderer.h"

#include "engine/render/Screen.h"
#include "engine/render/gl/Graphics.h"

#include <epoxy/gl.h>

namespace engine {

FrameRenderer::FrameRenderer(glm::ivec2 size, int samples) : target_(size, samples) {}

void FrameRenderer::beginFrame(glm::ivec2 size) {
    if (inFrame_) {
        return;
    }
    inFrame_ = true;
    target_.resize(size);
    if (Screen::width() != target_.size().x || Screen::height() != target_.size().y) {
        Screen::setSize(target_.size().x, target_.size().y);
    }
    target_.bind();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void FrameRenderer::drawCamera(Camera& camera, glm::ivec2 size) {
    beginFrame(size);
    scene_.draw(camera);
}

void FrameRenderer::finishFrame(glm::ivec2 size) {
    beginFrame(size);
    ui_.draw(target_.size());
    Graphics::clearQueue();
    buffers_.endFrame();
    textures_.endFrame();
    inFrame_ = false;
    hasFrame_ = true;
    ++stats_.frames;
}

} // namespace engine
