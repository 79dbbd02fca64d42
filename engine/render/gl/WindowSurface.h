#pragma once

#include "engine/render/gl/RenderSurface.h"

#include <memory>
#include <string>

namespace engine {

/// A resizable SDL2 window with a GL 3.3 core context and vsync. Its events drive the application: the
/// mouse (button 0) or the first touch is the primary pointer of `Input` (y flipped so the origin is at
/// the bottom left, in drawable pixels), focus changes reach `Application::setFocused`, and closing the
/// window quits the application.
class WindowSurface final : public RenderSurface {
public:
    /// Opens the window with a drawable area of about `size` pixels; on failure returns null and sets
    /// `error`.
    static std::unique_ptr<WindowSurface> open(glm::ivec2 size, const std::string& title, std::string& error);
    ~WindowSurface() override;
    WindowSurface(const WindowSurface&) = delete;
    WindowSurface& operator=(const WindowSurface&) = delete;

    glm::ivec2 drawableSize() const override;
    bool isWindow() const override { return true; }
    void present() override;
    void pumpEvents() override;

private:
    WindowSurface() = default;
    /// Converts window coordinates (origin top left) to drawable pixels with the origin at the bottom left.
    glm::vec2 toScreen(float x, float y) const;
    /// Converts a touch position (0..1 of the window, origin top left) to screen pixels.
    glm::vec2 touchToScreen(float x, float y) const;

    void* window_ = nullptr;
    void* context_ = nullptr;
    /// The finger that is the primary pointer while it is down, or -1.
    long long primaryFinger_ = -1;
};

} // namespace engine
