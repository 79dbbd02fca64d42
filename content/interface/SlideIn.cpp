/*
 * Moves a rect between its resting place and a point `distance` below it, following the animator's
 * "In" flag.
 */
#include "content/interface/SlideIn.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace content {

void SlideIn::awake() {
    animator_ = getComponent<engine::Animator>();
    rect_ = getComponent<engine::UIRect>();
    if (rect_) {
        place_ = rect_->anchoredPosition;
    }
}

bool SlideIn::wanted() const {
    return animator_ && animator_->getBool("In");
}

void SlideIn::onEnable() {
    // Progress is kept if still wanted; otherwise the next slide starts from fully out.
    in_ = wanted() ? in_ : 0.0f;
    apply();
}

void SlideIn::update() {
    const float step = seconds > 0.0f ? engine::Time::deltaTime() / seconds : 1.0f;
    in_ = std::clamp(in_ + (wanted() ? step : -step), 0.0f, 1.0f);
    apply();
}

void SlideIn::apply() {
    if (rect_) {
        const float out = 1.0f - in_;
        // Squared, so it slows on arrival: in_ 0.5 leaves a quarter of the distance.
        rect_->anchoredPosition = place_ - glm::vec2(0.0f, distance * out * out);
    }
}

} // namespace content
