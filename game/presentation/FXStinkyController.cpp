/*
 * Scales particle emission down from recorded base rates and restores them at the next enabling,
 * so a pooled copy does not keep its thinned state.
 */
#include "game/presentation/FXStinkyController.h"

#include "engine/core/GameObject.h"

#include <algorithm>

void FXStinkyController::awake() {
    particleSystems.clear();
    baseEmissions.clear();
    for (engine::ParticleSystem* system :
         gameObject().getComponentsInChildren<engine::ParticleSystem>(true)) {
        particleSystems.emplace_back(system);
        // Pushed together with the system, so both lists share one index.
        baseEmissions.push_back(system->emission.rateOverTime);
    }
}

void FXStinkyController::onEnable() {
    if (!needsReset) {
        return;
    }
    needsReset = false;
    for (std::size_t i = 0; i < particleSystems.size(); ++i) {
        if (particleSystems[i]) {
            particleSystems[i]->emission.rateOverTime = baseEmissions[i];
        }
    }
}

void FXStinkyController::UpdateFX(float t) {
    const float remaining = 1.0f - std::clamp(t, 0.0f, 1.0f);
    for (std::size_t i = 0; i < particleSystems.size(); ++i) {
        if (particleSystems[i]) {
            // Computed from the base, so repeated calls do not compound: base 20 at t = 0.25 gives
            // 15.
            particleSystems[i]->emission.rateOverTime = baseEmissions[i] * remaining;
        }
    }
    needsReset = true;
}
