#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/particles/ParticleSystem.h"
#include "game/actors/SmellEffect.h"

#include <vector>

/// Thins the stink particles as the pet is washed; a reused effect starts again at full strength.
class FXStinkyController : public engine::Component, public SmellEffect {
public:
    /// The particle systems on this object and all its children.
    std::vector<engine::Ref<engine::ParticleSystem>> particleSystems;
    /// Each system's emission rate over time as built.
    std::vector<float> baseEmissions;
    /// Set once `UpdateFX` changed the rates.
    bool needsReset = false;

    /// Sets every system's emission rate to its base × (1 − t), t clamped to [0, 1].
    void UpdateFX(float t) override;

    /// Collects the particle systems and their base emission rates.
    void awake() override;
    /// Restores the base emission rates after `UpdateFX`.
    void onEnable() override;
};
