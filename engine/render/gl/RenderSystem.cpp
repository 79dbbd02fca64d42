#include "engine/render/gl/RenderSystem.h"

#include "engine/core/FrameHooks.h"
#include "engine/core/Log.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Screen.h"
#include "engine/render/gl/FrameRenderer.h"
#include "engine/render/gl/HeadlessSurface.h"
#include "engine/render/gl/WindowSurface.h"

#include <cstdlib>
#include <epoxy/gl.h>
#include <memory>

namespace engine {
namespace {

struct Running {
    std::unique_ptr<RenderSurface> surface;
    std::unique_ptr<FrameRenderer> renderer;
    int inputHook = 0;
    /// Offscreen: the fence after the previous frame's commands, waited for at the end of this one.
    GLsync previousFrame = nullptr;
};

std::function<void(const void*)>& eventListenerSlot() {
    static std::function<void(const void*)> listener;
    return listener;
}

std::function<void(glm::ivec2)>& overlay() {
    static std::function<void(glm::ivec2)> draw;
    return draw;
}

std::unique_ptr<Running>& running() {
    static std::unique_ptr<Running> state;
    return state;
}

void finishFrame(Running& state) {
    const glm::ivec2 size = state.surface->drawableSize();
    state.renderer->finishFrame(size);
    if (overlay()) {
        state.renderer->target().bind();
        overlay()(size);
    }
    if (state.surface->isWindow()) {
        state.renderer->target().blitToDefault(size);
        state.surface->present();
    } else {
        // Nothing presents an offscreen frame, so hand it to the driver here, and wait for the previous
        // frame to be drawn, as a swap chain of two images would. Otherwise the driver queues frame after
        // frame with the data they use, the frame loop runs ahead of the drawing, and the first call that
        // has to wait for the drawing (a texture upload) waits for all the queued frames at once.
        GLsync frame = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush();
        if (state.previousFrame != nullptr) {
            constexpr GLuint64 kMaxWaitNs = 10'000'000'000; // a frame that takes longer is not waited for
            glClientWaitSync(state.previousFrame, 0, kMaxWaitNs);
            glDeleteSync(state.previousFrame);
        }
        state.previousFrame = frame;
    }
}

} // namespace

void RenderSystem::setOverlay(std::function<void(glm::ivec2)> draw) {
    overlay() = std::move(draw);
}

void RenderSystem::setEventListener(std::function<void(const void*)> listener) {
    eventListenerSlot() = std::move(listener);
}

const std::function<void(const void*)>& RenderSystem::eventListener() {
    return eventListenerSlot();
}

RenderStartResult RenderSystem::start(const RenderSystemConfig& config) {
    if (running()) {
        return {"The renderer is already running."};
    }
    std::string error;
    std::unique_ptr<RenderSurface> surface;
    const glm::ivec2 size(config.width, config.height);
    if (config.headless) {
        surface = HeadlessSurface::open(size, error);
    } else {
        surface = WindowSurface::open(size, config.title, error);
    }
    if (!surface) {
        return {error};
    }
    if (epoxy_gl_version() < 33) {
        return {fmt::format("OpenGL 3.3 is needed; the context offers {}.{}.", epoxy_gl_version() / 10,
                            epoxy_gl_version() % 10)};
    }
    auto state = std::make_unique<Running>();
    state->renderer =
        std::make_unique<FrameRenderer>(surface->drawableSize(), config.samples, config.renderScale);
    state->surface = std::move(surface);
    Running* raw = state.get();
    if (raw->surface->isWindow()) {
        raw->inputHook = FrameHooks::add(FramePhase::PollEvents, [raw] { raw->surface->pumpEvents(); });
    }
    RenderPipeline::setBackend(
        {[raw](Camera& camera) { raw->renderer->drawCamera(camera, raw->surface->drawableSize()); },
         [raw] { finishFrame(*raw); }});
    Screen::setSize(raw->surface->drawableSize().x, raw->surface->drawableSize().y);
    Log::info(fmt::format("Rendering with OpenGL {} on {} ({}, {}x{}).",
                          reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                          reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                          raw->surface->isWindow() ? "window" : "headless", raw->surface->drawableSize().x,
                          raw->surface->drawableSize().y));
    running() = std::move(state);
    return {};
}

void RenderSystem::stop() {
    auto& state = running();
    if (!state) {
        return;
    }
    FrameHooks::remove(state->inputHook);
    RenderPipeline::setBackend({});
    if (state->previousFrame != nullptr) {
        glDeleteSync(state->previousFrame);
    }
    state->renderer.reset(); // GL objects go while the context still exists
    state.reset();
}

bool RenderSystem::isRunning() {
    return running() != nullptr;
}

bool RenderSystem::hasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

glm::ivec2 RenderSystem::screenSize() {
    return running() ? running()->surface->drawableSize() : glm::ivec2(0);
}

FrameCapture RenderSystem::captureFrame() {
    const auto& state = running();
    if (!state || !state->renderer->hasFrame()) {
        return {};
    }
    return state->renderer->target().read();
}

bool RenderSystem::savePng(const std::filesystem::path& path) {
    return captureFrame().savePng(path);
}

const RenderStats& RenderSystem::stats() {
    static const RenderStats none;
    return running() ? running()->renderer->stats() : none;
}

void RenderSystem::resetStats() {
    if (running()) {
        // Overwrites the counters in place, so references handed out earlier by `stats` remain
        // valid.
        running()->renderer->stats() = {};
    }
}

} // namespace engine
