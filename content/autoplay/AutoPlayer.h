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
/// button may be pressed, taps it, and so on; when a day is over it reports the result and taps the
/// next-day button, until it has played `days` days in this process; then it quits the application. With the
/// fixed frame step of a headless run every run plays the same.
class AutoPlayer : public engine::Component {
public:
    /// Seconds the pointer moves one way in the to-and-fro drag, and its speed in pixels per second (game
    /// time, so the drag covers the same ground at any frame step).
    float dragSeconds = 0.1f;
    float dragSpeed = 480.0f;
    /// Rows the drag works through, one per to-and-fro pass, down and up again, and pixels between rows:
    /// the tool covers a patch of the pet (the scissors cut a region a player would cut).
    int dragRows = 5;
    float dragRowPixels = 14.0f;
    /// Seconds the request is shown before the start button is tapped.
    float readSeconds = 1.0f;
    /// Seconds each day's card is shown before NEXT DAY is tapped or, after the last day, the game quits.
    float cardSeconds = 0.5f;
    /// Seconds the tool keeps working after a step's target is reached, before the step-done tap.
    float finishSeconds = 0.4f;
    /// Days to play in this process before quitting.
    int days = 1;

    void update() override;

private:
    /// Presses the pointer on `button` (released the next frame), after letting go of a held pointer.
    void tap(const engine::GameObject& button);
    /// Holds the pointer over the pet's chest and moves it to and fro, a row lower (or higher) each pass.
    void dragOverPet();
    void release();
    /// Whether the current step's progress has reached its target.
    static bool stepDone();
    /// Reports the finished day; quits once `days` days are played.
    void finishDay();

    std::optional<glm::vec2> held_;
    bool tapped_ = false;
    /// Where and when the drag started: the pet's chest.
    glm::vec2 dragOrigin_{0.0f};
    float dragStart_ = 0.0f;
    std::optional<float> requestShownAt_;
    std::optional<float> stepDoneAt_;
    bool reported_ = false;
    bool nextDayTapped_ = false;
    bool finished_ = false;
    float cardUntil_ = 0.0f;
};

} // namespace content
