/*
 * Assembles each frame offscreen. Whichever of `drawCamera` and `finishFrame` comes first opens
 * the frame through `beginFrame`, and later calls draw into the same frame. `finishFrame` scales
 * up a separately drawn 3D view, adds the UI on top and then lets the caches age by one frame.
 */
#include "engine/render/gl/FrameRenderer.h"

#include "engine/render/Screen.h"
#include "engine/render/gl/Graphics.h"

#include <algorithm>
#include <cmath>
#include <epoxy/gl.h>
#include <glm/common.hpp>

namespace engine {

namespace {

// NaN and infinity become 1 first, because clamping a NaN would not bring it into range.
float clampedScale(float scale) {
    return std::clamp(std::isfinite(scale) ? scale : 1.0f, 0.25f, 1.0f);
}

} // namespace

FrameRenderer::FrameRenderer(glm::ivec2 size, int samples, float renderScale)
    : renderScale_(clampedScale(renderScale)), target_(size, renderScale_ < 1.0f ? 1 : samples) {
    if (renderScale_ < 1.0f) {
        sceneTarget_.emplace(sceneSize(size), samples);
    }
}

// Rounds each axis but keeps at least one pixel: at scale 0.25, 1279 gives 320 (from 319.75) and 1
// gives 1.
glm::ivec2 FrameRenderer::sceneSize(glm::ivec2 size) const {
    return glm::max(glm::ivec2(glm::round(glm::vec2(size) * renderScale_)), glm::ivec2(1));
}

void FrameRenderer::beginFrame(glm::ivec2 size) {
    if (inFrame_) {
        return;
    }
    inFrame_ = true;
    target_.resize(size);
    if (Screen::width() != target_.size().x || Screen::height() != target_.size().y) {
        Screen::setSize(target_.size().x, target_.size().y);
    }
    if (sceneTarget_) {
        sceneTarget_->resize(sceneSize(target_.size()));
        sceneTarget_->bind();
    } else {
        target_.bind();
    }
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void FrameRenderer::drawCamera(Camera& camera, glm::ivec2 size) {
    beginFrame(size);
    // Takes the ratio from the real sizes, since rounding can make it differ from `renderScale_`.
    scene_.draw(camera,
                sceneTarget_ ? glm::vec2(sceneTarget_->size()) / glm::vec2(target_.size()) : glm::vec2(1.0f));
}

void FrameRenderer::finishFrame(glm::ivec2 size) {
    beginFrame(size);
    if (sceneTarget_) {
        // The 3D view, scaled up under the UI.
        sceneTarget_->copyTo(target_);
    }
    ui_.draw(target_.size());
    // Cleared only here, so that each camera of the frame finds the same queued draws.
    Graphics::clearQueue();
    buffers_.endFrame();
    textures_.endFrame();
    inFrame_ = false;
    hasFrame_ = true;
    ++stats_.frames;
}

} // namespace engine
