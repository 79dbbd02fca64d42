/*
 * Gathers an effect's particle systems at creation and checks after each frame's updates whether
 * one still plays; when none does, the effect is deactivated and moved back under the pool.
 */
#include "game/presentation/OneShotEffect.h"

#include "engine/core/GameObject.h"
#include "game/presentation/EffectsManager.h"

#include <algorithm>

void OneShotEffect::awake() {
    particleSystems.clear();
    for (engine::ParticleSystem* system :
         gameObject().getComponentsInChildren<engine::ParticleSystem>(true)) {
        particleSystems.emplace_back(system);
    }
}

void OneShotEffect::lateUpdate() {
    // With no systems in the list this is false, so such an effect ends at its first check.
    const bool playing = std::any_of(particleSystems.begin(), particleSystems.end(),
                                     [](const auto& system) { return system && system->isPlaying(); });
    if (playing) {
        return;
    }
    gameObject().setActive(false);
    if (EffectsManager* pool = EffectsManager::instance();
        pool && transform().parent() != &pool->transform()) {
        transform().setParent(&pool->transform());
    }
}
