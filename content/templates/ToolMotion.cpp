#include "content/templates/ToolMotion.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/MathUtils.h"

#include <cmath>
#include <numbers>

namespace content {
namespace {

constexpr float kSnipsPerSecond = 3.0f;
constexpr float kOpenDegrees = 22.0f;
constexpr float kDripSeconds = 1.2f;

} // namespace

void ToolMotion::update() {
    const float dt = engine::Time::deltaTime();
    if (leftBlade && rightBlade) {
        const bool cutting = animator && animator->getBool(cutParameter);
        snip_ = cutting ? snip_ + dt * kSnipsPerSecond : 0.0f;
        // Open at rest, closing and opening while cutting.
        const float open = kOpenDegrees * (0.5f + 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * snip_));
        leftBlade->setLocalRotation(engine::quatFromEuler(0.0f, -open, 0.0f));
        rightBlade->setLocalRotation(engine::quatFromEuler(0.0f, open, 0.0f));
    }
    if (drop) {
        // The drop swells for most of the cycle, then falls a little and starts again.
        drip_ = std::fmod(drip_ + dt / kDripSeconds, 1.0f);
        const float swell = std::min(drip_ / 0.75f, 1.0f);
        const float fall = drip_ > 0.75f ? (drip_ - 0.75f) / 0.25f : 0.0f;
        drop->setLocalScale(glm::vec3(0.03f + 0.03f * swell, 0.04f + 0.05f * swell, 0.03f + 0.03f * swell));
        drop->setLocalPosition({0.0f, 0.0f, 0.1f + 0.02f * swell + 0.12f * fall * fall});
    }
}

} // namespace content
