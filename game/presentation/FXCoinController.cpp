/*
 * Turns particle hits into a limited number of earnings texts. `awake` fixes the limit,
 * `SetEarnings` prepares the text and restarts the count, and each hit then requests a pooled text
 * until the limit is reached.
 */
#include "game/presentation/FXCoinController.h"

#include "engine/core/GameObject.h"
#include "game/core/MoneyManager.h"
#include "game/presentation/CameraController.h"
#include "game/presentation/EffectsManager.h"
#include "game/presentation/MenuManager.h"

#include <algorithm>

void FXCoinController::awake() {
    fxPS = getComponent<engine::ParticleSystem>();
    const int firstEmission =
        fxPS && !fxPS->emission.bursts.empty() ? fxPS->emission.bursts.front().count : 0;
    // A first burst of 10 gives 3 texts and one of 2 gives 2; without bursts the limit is 0 and no
    // hit shows a text.
    currentParticleCount = static_cast<float>(std::min(firstEmission, 3));
    collisionEvents.clear();
}

void FXCoinController::SetEarnings(float totalEarnings) {
    // Earnings of 300 over 3 texts make a share of 100 each.
    earningsPerParticle =
        "+" + MoneyManager::instance()->FormatEveryThirdPower(totalEarnings / currentParticleCount, "N0");
    spawnedTextsCount = 0;
}

void FXCoinController::onParticleCollision(engine::GameObject& other) {
    if (!fxPS || static_cast<float>(spawnedTextsCount) >= currentParticleCount) {
        return;
    }
    fxPS->getCollisionEvents(other, collisionEvents);
    engine::Transform* camera = &CameraController::instance()->transform();
    engine::Transform* coinTarget = MenuManager::instance()->coinCollectTr.get();
    for (const engine::ParticleCollisionEvent& event : collisionEvents) {
        // The count is compared before it rises: with a limit of 3, counts 0, 1 and 2 show a text
        // and the next hit ends the loop.
        if (static_cast<float>(spawnedTextsCount++) >= currentParticleCount) {
            return;
        }
        EffectsManager::instance()->RequestEffect(EffectType::CoinsEarnedText, event.intersection,
                                                  glm::vec3(0.0f), camera, earningsPerParticle, -1.0f,
                                                  coinTarget);
    }
}
