/*
 * Drives the engine's frames and the way out of them. Construction resets the shared runtime,
 * time, input and random state, then publishes the instance through a file-level pointer. Each
 * frame picks a time step and passes control through the runtime and the frame hooks in a fixed
 * order. Quitting only sets a flag, which the loops test between frames.
 */
#include "engine/core/Application.h"

#include "engine/core/FrameHooks.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

#include <atomic>
#include <chrono>
#include <csignal>

namespace engine {
namespace {

Application* currentApplication = nullptr;
std::uint64_t applicationGeneration = 0;
std::atomic<bool> signalled{false};

// A signal handler may do little more than store to a lock-free atomic, so the quit itself waits
// for the end of the frame.
extern "C" void onSignal(int) {
    signalled.store(true);
}

double clockSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

Application::Application(ApplicationConfig config) : config_(config) {
    if (currentApplication) {
        Log::error("Another application is running; it is replaced.");
    }
    if (config_.headless && !config_.fixedFrameStep) {
        config_.fixedFrameStep = 1.0f / 60.0f;
    }
    detail::Runtime::get().reset();
    Time::reset();
    Input::reset();
    Random::initState(config_.seed);
    currentApplication = this;
    ++applicationGeneration;
}

Application::~Application() {
    detail::Runtime::get().reset();
    if (currentApplication == this) {
        currentApplication = nullptr;
    }
}

Application* Application::current() {
    return currentApplication;
}

std::uint64_t Application::generation() {
    return applicationGeneration;
}

// The caller's step wins over the configured one, and the clock comes last. The first clock frame
// has no earlier reading (`lastClock_` is negative) and gets 0.
float Application::nextStep(std::optional<float> step) {
    if (step) {
        return *step;
    }
    if (config_.fixedFrameStep) {
        return *config_.fixedFrameStep;
    }
    const double now = clockSeconds();
    const float dt = lastClock_ < 0.0 ? 0.0f : static_cast<float>(now - lastClock_);
    lastClock_ = now;
    return dt;
}

void Application::runFrame(std::optional<float> step) {
    auto& rt = detail::Runtime::get();
    Time::beginFrame(nextStep(step));
    FrameHooks::run(FramePhase::BeginFrame);

    rt.processSceneLoad();
    rt.startComponents();

    // Runs zero or more times per frame, depending on the time that has built up.
    while (Time::fixedStepDue()) {
        Time::beginFixedStep();
        rt.fixedUpdateComponents();
        FrameHooks::run(FramePhase::FixedStep);
        Time::endFixedStep();
    }

    FrameHooks::run(FramePhase::PollEvents);
    Input::update();
    FrameHooks::run(FramePhase::Input);

    rt.updateComponents();
    rt.componentSequences.tick(false);
    rt.scheduler.tick(false);
    rt.runDelayedCalls();

    rt.lateUpdateComponents();

    FrameHooks::run(FramePhase::Render);

    rt.componentSequences.tick(true);
    rt.scheduler.tick(true);
    FrameHooks::run(FramePhase::EndOfFrame);
    rt.processDestroyQueue();

    // The exchange clears the flag, so one signal causes one quit. It replaces any exit code set
    // earlier.
    if (signalled.exchange(false)) {
        Log::info("Quit requested by a signal.");
        quit(0);
    }
    // Passes the current code back, so a `quit(3)` during the last frame still exits with 3. The
    // limit is tested after a frame, so even a limit of 0 runs one.
    if (config_.maxFrames && Time::frameCount() >= *config_.maxFrames) {
        quit(exitCode_);
    }
}

void Application::runFrames(int count) {
    for (int i = 0; i < count && !quitRequested_; ++i) {
        runFrame();
    }
}

int Application::run() {
    auto previousInt = std::signal(SIGINT, onSignal);
    auto previousTerm = std::signal(SIGTERM, onSignal);
    while (!quitRequested_) {
        runFrame();
    }
    // Comes before the handlers are restored, so a signal during the quit callbacks still only
    // sets the flag.
    finishQuit();
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    return exitCode_;
}

void Application::quit(int exitCode) {
    exitCode_ = exitCode;
    quitRequested_ = true;
}

void Application::finishQuit() {
    if (quitDelivered_) {
        return;
    }
    // Set before the broadcast, so a nested call returns at once and components are told only
    // once.
    quitDelivered_ = true;
    detail::Runtime::get().broadcastQuit();
}

void Application::setPaused(bool paused) {
    detail::Runtime::get().broadcast(&Component::onApplicationPause, paused);
}

void Application::setFocused(bool focused) {
    detail::Runtime::get().broadcast(&Component::onApplicationFocus, focused);
}

} // namespace engine
