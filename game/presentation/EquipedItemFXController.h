#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/particles/ParticleSystem.h"

#include <glm/vec4.hpp>
#include <vector>

/// Tints the particles of the `EquipedItem` effect.
class EquipedItemFXController : public engine::Component {
public:
    /// The particle systems on this object and its children, collected on first use.
    std::vector<engine::Ref<engine::ParticleSystem>> particleSystems;

    /// Tints the particles opaque white (the type is not used).
    void InitFX(int mergeableType);
    /// Gives every system the start colour `colour`, keeping the system's start alpha.
    void SetParticleColors(const glm::vec4& colour);
};
