#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/particles/ParticleSystem.h"

#include <vector>

/// A pooled effect that plays once: as soon as none of its particle systems plays any more, it hides
/// itself and goes back under the effect pool, so bursts such as cut hair or a step's sparkle never pile up.
class OneShotEffect : public engine::Component {
public:
    /// The particle systems on its object and its children.
    std::vector<engine::Ref<engine::ParticleSystem>> particleSystems;

    /// Collects the particle systems.
    void awake() override;
    /// Returns the effect to the pool once every system has finished.
    void lateUpdate() override;
};
