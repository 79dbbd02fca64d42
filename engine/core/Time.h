#pragma once

namespace engine {

/// Frame and physics time of the running application. All values are seconds.
class Time {
public:
    /// Scaled time of the current frame, clamped to `maximumDeltaTime`.
    static float deltaTime();
    static float unscaledDeltaTime();
    /// Exponentially smoothed `deltaTime`.
    static float smoothDeltaTime();
    static float fixedDeltaTime();
    static void setFixedDeltaTime(float seconds);
    /// Scaled time since start (inside a fixed step: the time of that step).
    static float time();
    static float unscaledTime();
    static float timeScale();
    static void setTimeScale(float scale);
    static float maximumDeltaTime();
    static int frameCount();
    static bool inFixedStep();

    // Advanced by the application's frame loop only.
    static void beginFrame(float unscaledDelta);
    /// True while the fixed-step clock lags the frame clock by at least one fixed step.
    static bool fixedStepDue();
    static void beginFixedStep();
    static void endFixedStep();
    static void reset();
};

} // namespace engine
