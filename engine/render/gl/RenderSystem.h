#pragma once

#include "engine/render/gl/FrameCapture.h"
#include "engine/render/gl/RenderStats.h"

#include <filesystem>
#include <functional>
#include <glm/vec2.hpp>
#include <string>

namespace engine {

/// How the renderer starts.
struct RenderSystemConfig {
    /// No window: frames are drawn offscreen (surfaceless EGL) and kept for capture.
    bool headless = true;
    /// Frame size in pixels (the window's initial size); portrait by default.
    int width = 540;
    int height = 960;
    /// Window title.
    std::string title = "Grooming Shop";
    /// Samples per pixel of the frame: above 1 the frame is multisampled, which smooths every edge and draws
    /// fur with alpha-to-coverage; 1 (the default: software rasterisers shade every sample) draws one
    /// sample per pixel, fur blending its soft edges. Clamped to the driver's maximum.
    int samples = 1;
    /// Share of the frame's width and height at which the cameras draw the 3D view (0.25..1), which is then
    /// scaled up (bilinear) under the UI, drawn at the full size. Below 1 a software rasteriser shades
    /// that square fewer pixels.
    float renderScale = 1.0f;
};

/// The outcome of `RenderSystem::start`.
struct RenderStartResult {
    /// Empty on success, else why the renderer could not start.
    std::string error;
    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }
};

/// The OpenGL renderer, started once by the application. While it runs, every frame of the application's
/// loop is a real GL frame: it is the backend of `RenderPipeline`, whose Render-phase frame runs the
/// begin-frame event, then each enabled camera in depth order (its pre-render event, then this renderer
/// draws it), then this renderer draws the UI in screen space and shows the frame (window) or keeps it for
/// capture (headless). In a window the Input phase first delivers the window's events. `Screen` follows
/// the frame size.
class RenderSystem {
public:
    /// Opens the surface and the GL context and joins the frame loop; fails with a readable error when
    /// the surface cannot be opened or the renderer is already running.
    static RenderStartResult start(const RenderSystemConfig& config);
    /// Leaves the frame loop and frees every GL resource; nothing when not running.
    static void stop();
    static bool isRunning();
    /// True when a window system is reachable (DISPLAY or WAYLAND_DISPLAY is set).
    static bool hasDisplay();

    /// Size of the frame in pixels (the window's drawable area); (0, 0) when not running.
    static glm::ivec2 screenSize();
    /// The last rendered frame, rows from the top; empty before the first frame or when not running.
    static FrameCapture captureFrame();
    /// Saves the last rendered frame as PNG; false (with an error logged) when there is none or it fails.
    static bool savePng(const std::filesystem::path& path);

    /// Drawn into every finished frame after the UI, before it is shown or kept for capture (a tool's
    /// immediate-mode panels); the frame's framebuffer is bound and `size` is its size. Empty: none.
    static void setOverlay(std::function<void(glm::ivec2 size)> overlay);
    /// Sees every window event (an `SDL_Event`) before the window handles it. Empty: none.
    static void setEventListener(std::function<void(const void* sdlEvent)> listener);
    /// The listener set by `setEventListener` (empty when none).
    static const std::function<void(const void*)>& eventListener();

    static const RenderStats& stats();
    static void resetStats();
};

} // namespace engine
