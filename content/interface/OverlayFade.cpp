/*
 * Restarts a clock on each enable and turns it into the picture's alpha every frame.
 */
#include "content/interface/OverlayFade.h"

#include "engine/core/Time.h"

#include <algorithm>

namespace content {

bool OverlayFade::faded() const {
    return !image || elapsed_ >= seconds;
}

void OverlayFade::onEnable() {
    elapsed_ = 0.0f;
    apply();
}

void OverlayFade::update() {
    elapsed_ += engine::Time::deltaTime();
    apply();
}

void OverlayFade::apply() {
    if (image) {
        const float left = seconds > 0.0f ? std::clamp(1.0f - elapsed_ / seconds, 0.0f, 1.0f) : 0.0f;
        // Squared falloff: halfway through, 0.6 * 0.5 * 0.5 leaves an alpha of 0.15.
        image->color.a = peakAlpha * left * left;
    }
}

} // namespace content
