#pragma once

#include <cstdint>
#include <optional>

namespace engine {

struct ApplicationConfig {
    /// No window: rendering, if any, goes to an offscreen surface.
    bool headless = false;
    /// Seconds of game time per frame instead of the wall clock (headless runs default to 1/60 s),
    /// so runs are reproducible.
    std::optional<float> fixedFrameStep;
    /// Frames to run before quitting through the quit path; unlimited when empty.
    std::optional<int> maxFrames;
    uint32_t seed = 1;
};

/// The frame loop. One application at a time; creating one resets the object world, time and input.
///
/// Each frame: time advances; pending scene loads finish and new components `start`; fixed steps run
/// while the accumulator allows (`fixedUpdate`, then the FixedStep hooks: physics and triggers); input;
/// `update`, then due sequences and delayed calls; `lateUpdate`; the Render hooks; end-of-frame
/// sequences and the EndOfFrame hooks; deferred destruction.
class Application {
public:
    explicit Application(ApplicationConfig config = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* current();
    /// Counts the applications created in this process (0 before the first): engine services that live
    /// with one application compare it to notice that a new one started.
    static std::uint64_t generation();
    /// True while an application runs its frame loop (there is no separate edit mode).
    static bool isPlaying() { return current() != nullptr; }
    const ApplicationConfig& config() const { return config_; }

    /// Runs frames until quit (a call to `quit`, SIGINT/SIGTERM, a window close, or `maxFrames`).
    /// Components get `onApplicationQuit` before it returns.
    int run();
    /// Runs one frame with the given step (or the configured one / the wall clock).
    void runFrame(std::optional<float> step = std::nullopt);
    void runFrames(int count);

    /// Ends the run at the end of this frame through the quit path.
    void quit(int exitCode = 0);
    bool quitRequested() const { return quitRequested_; }
    /// Tells components that the application was paused / resumed or lost / regained focus.
    void setPaused(bool paused);
    void setFocused(bool focused);

private:
    float nextStep(std::optional<float> step);
    void finishQuit();

    ApplicationConfig config_;
    double lastClock_ = -1.0;
    int exitCode_ = 0;
    bool quitRequested_ = false;
    bool quitDelivered_ = false;
};

} // namespace engine
