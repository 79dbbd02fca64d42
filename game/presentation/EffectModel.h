#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/particles/ParticleSystem.h"
#include "game/presentation/EffectType.h"

#include <vector>

/// A template entry of the effect pool (its object is the template to copy) or one pooled instance.
struct EffectModel {
    EffectType effectType = EffectType::Confetti;
    /// Template: the object copied for each instance (built from a `Prefab`); instance: its scene object.
    engine::Ref<engine::GameObject> obj;
    /// The instance's behaviour: the first component on its object that is not part of the engine.
    engine::Ref<engine::Component> effectController;
    /// The particle systems on the instance's own object (not its children).
    std::vector<engine::Ref<engine::ParticleSystem>> particleSystems;
};
