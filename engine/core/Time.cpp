/*
 * Keeps one process-wide set of clocks. `beginFrame` advances the frame clocks; pairs of
 * `beginFixedStep` and `endFixedStep`, repeated while `fixedStepDue` holds, let the fixed clock
 * catch up. Between the two calls of a pair, `deltaTime` and `time` report the fixed step's
 * values.
 */
#include "engine/core/Time.h"

#include <algorithm>

namespace engine {
namespace {

struct TimeState {
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
    float fixedDeltaTime = 0.02f;
    float time = 0.0f;
    float unscaledTime = 0.0f;
    float fixedTime = 0.0f;
    float timeScale = 1.0f;
    int frameCount = 0;
    bool inFixedStep = false;
};

TimeState& state() {
    static TimeState s;
    return s;
}

constexpr float kMaximumDeltaTime = 1.0f / 3.0f;

} // namespace

float Time::deltaTime() {
    return state().inFixedStep ? state().fixedDeltaTime : state().deltaTime;
}
float Time::unscaledDeltaTime() {
    return state().unscaledDeltaTime;
}
float Time::smoothDeltaTime() {
    return state().smoothDeltaTime;
}
float Time::fixedDeltaTime() {
    return state().fixedDeltaTime;
}
void Time::setFixedDeltaTime(float seconds) {
    // With a step of zero the fixed clock would not move, and `fixedStepDue` could stay true
    // forever.
    state().fixedDeltaTime = std::max(seconds, 0.0001f);
}
float Time::time() {
    return state().inFixedStep ? state().fixedTime : state().time;
}
float Time::unscaledTime() {
    return state().unscaledTime;
}
float Time::timeScale() {
    return state().timeScale;
}
void Time::setTimeScale(float scale) {
    state().timeScale = std::clamp(scale, 0.0f, 100.0f);
}
float Time::maximumDeltaTime() {
    return kMaximumDeltaTime;
}
int Time::frameCount() {
    return state().frameCount;
}
bool Time::inFixedStep() {
    return state().inFixedStep;
}

void Time::beginFrame(float unscaledDelta) {
    auto& s = state();
    // A stall of 1 s counts as 1/3 s, which at scale 1 and a step of 0.02 adds about 17 fixed
    // steps instead of 50.
    s.unscaledDeltaTime = std::clamp(unscaledDelta, 0.0f, kMaximumDeltaTime);
    s.deltaTime = s.unscaledDeltaTime * s.timeScale;
    // Moves a fifth of the way to the new value: 0.020 followed by a 0.030 frame gives 0.022. The
    // first frame seeds it.
    s.smoothDeltaTime =
        s.frameCount == 0 ? s.deltaTime : s.smoothDeltaTime + (s.deltaTime - s.smoothDeltaTime) * 0.2f;
    s.time += s.deltaTime;
    s.unscaledTime += s.unscaledDeltaTime;
    ++s.frameCount;
}

bool Time::fixedStepDue() {
    const auto& s = state();
    // With a step of 0.02 and time at 0.05, steps end at 0.02 and 0.04 and the rest carries over.
    // The small tolerance absorbs rounding.
    return s.fixedTime + s.fixedDeltaTime <= s.time + 1e-6f;
}

void Time::beginFixedStep() {
    auto& s = state();
    s.fixedTime += s.fixedDeltaTime;
    s.inFixedStep = true;
}

void Time::endFixedStep() {
    state().inFixedStep = false;
}

void Time::reset() {
    state() = TimeState{};
}

} // namespace engine
