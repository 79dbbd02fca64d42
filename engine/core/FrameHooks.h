#pragma once

#include <functional>

namespace engine {

/// Moments of the frame loop at which engine services (physics, rendering, compute readback) do their
/// work, so the core loop never depends on them. Hooks of one phase run in the order they were added.
enum class FramePhase {
    BeginFrame, ///< after time advanced, before scene loads and `start`
    FixedStep,  ///< once per fixed step, after every `fixedUpdate` (physics step, trigger callbacks)
    PollEvents, ///< before input is applied (window events feed the input queue)
    Input,      ///< after input is applied, before `update` (the UI's pointer events)
    Render,     ///< after `lateUpdate` (render pipeline begin-frame, cameras, draw, UI, present)
    EndOfFrame, ///< after end-of-frame sequence resumes, before deferred destruction
};

class FrameHooks {
public:
    using Hook = std::function<void()>;
    /// Adds a hook; the returned id removes it again.
    static int add(FramePhase phase, Hook hook);
    static void remove(int id);
    static void run(FramePhase phase);
};

/// Adds a hook for its lifetime.
class ScopedFrameHook {
public:
    ScopedFrameHook(FramePhase phase, FrameHooks::Hook hook) : id_(FrameHooks::add(phase, std::move(hook))) {}
    ~ScopedFrameHook() { FrameHooks::remove(id_); }
    ScopedFrameHook(const ScopedFrameHook&) = delete;
    ScopedFrameHook& operator=(const ScopedFrameHook&) = delete;

private:
    int id_;
};

} // namespace engine
