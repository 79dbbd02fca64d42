#pragma once

#include <glm/glm.hpp>

namespace engine {

/// Size of the surface the game draws to, in pixels (origin bottom left). The window or headless backend
/// sets it when the surface is made or resized; until then it is 1080 × 1920 (portrait).
class Screen {
public:
    static int width();
    static int height();
    /// Sizes below 1 are reported and ignored. Resets the safe area to the whole screen.
    static void setSize(int width, int height);
    /// The part of the screen not covered by notches or system bars: (x, y, width, height) in pixels.
    static glm::vec4 safeArea();
    static void setSafeArea(const glm::vec4& area);
};

} // namespace engine
