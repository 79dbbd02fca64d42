#pragma once

#include <glm/vec2.hpp>

namespace engine {

/// Where the renderer's frames go: a window or nothing at all. A surface owns the GL context, which is
/// current on the main thread while the surface lives.
class RenderSurface {
public:
    virtual ~RenderSurface() = default;

    /// Size in pixels of what a frame fills (the window's drawable area, or the headless frame size).
    virtual glm::ivec2 drawableSize() const = 0;
    /// True for a window (frames are shown), false for a headless surface (frames are only kept).
    virtual bool isWindow() const = 0;
    /// Shows the frame drawn into the default framebuffer; nothing for a headless surface.
    virtual void present() {}
    /// Delivers the window's pending events to the application and input; nothing for a headless surface.
    virtual void pumpEvents() {}
};

} // namespace engine
