/*
 * Stores parameters by id and turns the motions bound to them into one combined offset per frame.
 * `lateUpdate` advances each binding from its bool or trigger, sums up the offsets from
 * `offsetOf`, clears the triggers and passes the total to `apply`. `applied_` remembers what was
 * added last, so `apply` can take it off before adding the new offset and movement from elsewhere
 * is kept. `onDisable` uses the same path with a neutral offset.
 */
#include "engine/anim/Animator.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <glm/trigonometric.hpp>
#include <numbers>

namespace engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

} // namespace

void Animator::setTrigger(std::int32_t id) {
    parameter(id).trigger = true;
}

void Animator::resetTrigger(std::int32_t id) {
    if (auto it = parameters_.find(id); it != parameters_.end()) {
        it->second.trigger = false;
    }
}

bool Animator::getBool(std::int32_t id) const {
    const Parameter* p = find(id);
    return p && p->boolean;
}

float Animator::getFloat(std::int32_t id) const {
    const Parameter* p = find(id);
    return p ? p->number : 0.0f;
}

int Animator::getInteger(std::int32_t id) const {
    const Parameter* p = find(id);
    return p ? p->integer : 0;
}

void Animator::bind(std::int32_t id, const Motion& motion) {
    // The duration is a divisor in `offsetOf`. A pulse reaches the scale 1 + amplitude at its
    // peak, and `apply` later divides by that scale, so an amplitude of -1 would mean dividing by
    // 0.
    const bool valid = std::isfinite(motion.duration) && motion.duration > 0.0f &&
                       std::isfinite(motion.amplitude) &&
                       (motion.shape != Motion::Shape::Pulse || motion.amplitude > -1.0f);
    if (!valid) {
        Log::warning(fmt::format("Animator on {}: a motion needs a positive duration and a finite amplitude "
                                 "(above -1 for a pulse), got duration {} and amplitude {}; not bound.",
                                 name(), motion.duration, motion.amplitude));
        return;
    }
    bindings_.push_back({id, motion});
}

bool Animator::isPlaying(std::int32_t id) const {
    return std::any_of(bindings_.begin(), bindings_.end(),
                       [id](const Binding& b) { return b.id == id && b.playing; });
}

void Animator::lateUpdate() {
    const float dt = Time::deltaTime();
    Offset total;
    for (Binding& b : bindings_) {
        if (b.motion.start == Motion::Start::WhileBool) {
            const bool on = getBool(b.id);
            // The first frame after the bool turns on starts at 0, since `playing` still holds the
            // previous frame's state. With a duration of 0.5, 0.45 + 0.1 wraps to 0.05.
            b.elapsed = on && b.playing ? std::fmod(b.elapsed + dt, b.motion.duration) : 0.0f;
            b.playing = on;
        } else {
            const Parameter* p = find(b.id);
            if (p && p->trigger) {
                b.playing = true;
                b.elapsed = 0.0f;
            } else if (b.playing) {
                // Capped at the duration so that u ends at exactly 1.
                b.elapsed = std::min(b.elapsed + dt, b.motion.duration);
            }
        }
        if (b.playing) {
            const Offset offset = offsetOf(b);
            total.position += offset.position;
            total.rotation = total.rotation * offset.rotation;
            total.scale *= offset.scale;
        }
        // Tested after the offset was added, so the last pose, at u = 1, is still shown for one
        // frame.
        if (b.motion.start == Motion::Start::OnTrigger && b.elapsed >= b.motion.duration) {
            b.playing = false;
        }
    }
    // Cleared after the loop, not inside it, so that one trigger can start several bindings.
    for (auto& [id, p] : parameters_) {
        p.trigger = false;
    }
    apply(total);
}

void Animator::onDisable() {
    for (Binding& b : bindings_) {
        b.playing = false;
        b.elapsed = 0.0f;
    }
    apply({});
}

const Animator::Parameter* Animator::find(std::int32_t id) const {
    const auto it = parameters_.find(id);
    return it != parameters_.end() ? &it->second : nullptr;
}

Animator::Offset Animator::offsetOf(const Binding& binding) {
    const Motion& m = binding.motion;
    const float u = binding.elapsed / m.duration;
    Offset offset;
    switch (m.shape) {
    case Motion::Shape::Bob:
        offset.position.y = m.amplitude * std::abs(std::sin(2.0f * kPi * u));
        break;
    case Motion::Shape::Wiggle:
        offset.rotation =
            glm::angleAxis(glm::radians(m.amplitude * std::sin(2.0f * kPi * u)), glm::vec3(0.0f, 1.0f, 0.0f));
        break;
    case Motion::Shape::Shake:
        // Four full swings that fade out: at u = 0.25 the sine has made one whole swing and the
        // factor is down to 0.75.
        offset.rotation = glm::angleAxis(glm::radians(m.amplitude * (1.0f - u) * std::sin(8.0f * kPi * u)),
                                         glm::vec3(0.0f, 0.0f, 1.0f));
        break;
    case Motion::Shape::Hop:
        offset.position.y = m.amplitude * std::sin(kPi * u);
        break;
    case Motion::Shape::Pulse:
        offset.scale = glm::vec3(1.0f + m.amplitude * std::sin(kPi * u));
        break;
    }
    return offset;
}

void Animator::apply(const Offset& offset) {
    Transform& t = transform();
    // The last offset was multiplied on the right, so its inverse goes on the right too; this
    // leaves the rotation others have set.
    const glm::quat base = t.localRotation() * glm::inverse(applied_.rotation);
    t.setLocalPosition(t.localPosition() - applied_.position + offset.position);
    t.setLocalRotation(base * offset.rotation);
    t.setLocalScale(t.localScale() / applied_.scale * offset.scale);
    applied_ = offset;
}

} // namespace engine
