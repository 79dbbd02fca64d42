#pragma once

#include "engine/math/Rect.h"

namespace engine {

/// Size of the screen (the window or the headless surface) in pixels and its safe area, the part not
/// covered by notches or rounded corners. The window and headless backends set them.
class Screen {
public:
    static int width();
    static int height();
    /// The safe area in pixels; the whole screen unless a backend set one.
    static Rect safeArea();

    /// Sets the size; a safe area set before is kept, so set it again after a resize.
    static void setSize(int width, int height);
    static void setSafeArea(const Rect& area);
    /// Back to the default size (1080 × 1920) with the whole screen as the safe area.
    static void reset();
};

} // namespace engine
