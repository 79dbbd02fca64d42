/*
 * Recolours the particle systems gathered from the object and its children, with `InitFX` applying
 * white through the same path.
 */
#include "game/presentation/EquipedItemFXController.h"

#include "engine/core/GameObject.h"

void EquipedItemFXController::InitFX(int /*mergeableType*/) {
    SetParticleColors(glm::vec4(1.0f));
}

void EquipedItemFXController::SetParticleColors(const glm::vec4& colour) {
    if (particleSystems.empty()) {
        for (engine::ParticleSystem* system :
             gameObject().getComponentsInChildren<engine::ParticleSystem>(true)) {
            particleSystems.emplace_back(system);
        }
    }
    for (const auto& system : particleSystems) {
        if (system) {
            engine::MinMaxColor& start = system->main.startColor;
            // Only RGB is replaced: start alphas of 0.2 and 0.8 stay as they are, whatever alpha
            // `colour` carries.
            start.min = glm::vec4(glm::vec3(colour), start.min.a);
            start.max = glm::vec4(glm::vec3(colour), start.max.a);
        }
    }
}
