#pragma once

#include "engine/core/Component.h"

#include <glm/vec2.hpp>
#include <optional>

namespace engine {
class GameObject;
}

namespace content {

/// Plays a day by itself, only through pointer input as a player would give it: it taps the start button
/// when a customer shows a request, drags the step's tool to and fro over the pet until the step-done
/// button may be pressed, taps it, and so on; when the day is over it reports the result and quits the
/// application. With the fixed frame step of a headless run every run plays the same.
class AutoPlayer : public engine::Component {
public:
    /// Frames the pointer moves one way in the to-and-fro drag, and pixels per frame.
    int dragFrames = 6;
    float dragPixels = 8.0f;

    void update() override;

private:
    /// Presses the pointer on `button` (released the next frame), after letting go of a held pointer.
    void tap(const engine::GameObject& button);
    /// Holds the pointer over the pet and moves it to and fro.
    void dragOverPet();
    void release();
    /// Whether the current step's progress has reached its target.
    static bool stepDone();
    void finishDay();

    std::optional<glm::vec2> held_;
    bool tapped_ = false;
    int dragFrame_ = 0;
    bool finished_ = false;
};

} // namespace content
