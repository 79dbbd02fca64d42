#pragma once

#include <functional>
#include <glm/glm.hpp>

namespace engine {

/// The primary pointer (mouse button 0 or the first touch) as the game reads it each frame.
/// Window backends and the injection API feed the same event queue; the frame loop applies the queued
/// events before `update`, so a press and a release in one frame both show.
class Input {
public:
    /// True in the frame the pointer went down / up; true while it is held.
    static bool getMouseButtonDown(int button = 0);
    static bool getMouseButtonUp(int button = 0);
    static bool getMouseButton(int button = 0);
    /// Pointer position in pixels, origin at the bottom left.
    static glm::vec2 mousePosition();

    // Event feed (window backends, the autoplayer and tests).
    static void pointerDown(glm::vec2 position);
    static void pointerMove(glm::vec2 position);
    static void pointerUp(glm::vec2 position);

    /// Whether the pointer is over a user-interface element (answered by the UI's event system).
    static bool isPointerOverUI();
    static void setPointerOverUIQuery(std::function<bool(glm::vec2)> query);

    /// Applies the queued events; called once per frame by the frame loop.
    static void update();
    static void reset();
};

} // namespace engine
