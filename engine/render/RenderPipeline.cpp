/*
 * Runs a frame in fixed stages: prepare the renderers, work out their visibility, then draw camera
 * by camera through the backend's callbacks. Events, pipeline name and backend live in one
 * program-wide state that the static methods share. Listeners run in the middle of the frame and
 * may change the cameras, so the draw loop checks each one again before using it.
 */
#include "engine/render/RenderPipeline.h"

#include "engine/core/Find.h"
#include "engine/core/FrameHooks.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

#include <algorithm>

namespace engine {
namespace {

struct State {
    Event<const std::vector<Camera*>&> beginFrameRendering;
    Event<Camera&> cameraPreRender;
    std::string pipelineAssetTypeName;
    RenderPipeline::Backend backend;
};

// Created on first use, so code that runs during static initialisation can already subscribe to
// events or set a backend.
State& state() {
    static State s;
    return s;
}

} // namespace

Event<const std::vector<Camera*>&>& RenderPipeline::beginFrameRendering() {
    return state().beginFrameRendering;
}

Event<Camera&>& RenderPipeline::cameraPreRender() {
    return state().cameraPreRender;
}

const std::string& RenderPipeline::pipelineAssetTypeName() {
    return state().pipelineAssetTypeName;
}

void RenderPipeline::setPipelineAssetTypeName(std::string typeName) {
    state().pipelineAssetTypeName = std::move(typeName);
}

void RenderPipeline::setBackend(Backend backend) {
    state().backend = std::move(backend);
    install();
}

void RenderPipeline::install() {
    // The initialiser of a function-local static runs once, so repeated calls can't add a second
    // hook and render the frame twice.
    static const int hook = FrameHooks::add(FramePhase::Render, [] { renderFrame(); });
    static_cast<void>(hook);
}

void RenderPipeline::renderFrame() {
    State& s = state();
    const std::vector<Camera*> cameras = Camera::allCameras();
    // Listeners may switch cameras off or destroy them: hold them by Ref and check before each use.
    const std::vector<Ref<Camera>> order(cameras.begin(), cameras.end());
    const std::vector<Renderer*> renderers = findObjectsOfType<Renderer>();
    for (Renderer* renderer : renderers) {
        if (renderer->enabled()) {
            renderer->prepareFrame(cameras);
        }
    }
    // A separate pass after all preparation, because `prepareFrame` can change bounds: a skinned
    // renderer with `updateWhenOffscreen` takes them from the pose it has just computed.
    for (Renderer* renderer : renderers) {
        const Bounds bounds = renderer->bounds();
        renderer->visible_ = renderer->enabled() &&
                             std::any_of(cameras.begin(), cameras.end(),
                                         [&](Camera* c) { return c->canSee(bounds, renderer->layer()); });
    }

    if (!isBuiltIn()) {
        s.beginFrameRendering.invoke(cameras);
    }
    for (const Ref<Camera>& camera : order) {
        if (!camera || !camera->isActiveAndEnabled()) {
            continue;
        }
        Camera::setCurrent(camera.get());
        if (isBuiltIn()) {
            s.cameraPreRender.invoke(*camera);
        }
        // The pre-render listener may have destroyed the camera, hence the second check. A camera
        // that was only disabled there is still drawn this frame.
        if (camera && s.backend.drawCamera) {
            s.backend.drawCamera(*camera);
        }
    }
    Camera::setCurrent(nullptr);
    // Runs even when no camera was drawn, so a frame without cameras is still finished.
    if (s.backend.finishFrame) {
        s.backend.finishFrame();
    }
}

} // namespace engine
