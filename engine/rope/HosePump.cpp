/*
 * Advances a repeating offset by speed and frame time while switched on.
 */
#include "engine/rope/HosePump.h"

#include "engine/core/Time.h"

#include <cmath>

namespace engine {

void HosePump::update() {
    if (!updateEnabled_) {
        return;
    }
    const float offset = flowOffset_ + speed * Time::deltaTime();
    // Subtracting the floor also wraps backward flow: -0.25 becomes 0.75. An infinite or NaN sum
    // restarts at zero instead of sticking.
    flowOffset_ = std::isfinite(offset) ? offset - std::floor(offset) : 0.0f;
}

} // namespace engine
