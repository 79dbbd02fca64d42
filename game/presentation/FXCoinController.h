#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/particles/ParticleCollisionEvent.h"
#include "engine/particles/ParticleSystem.h"

#include <string>
#include <vector>

/// A coin particle effect whose first few particle hits each show a share of the earnings as a text that
/// flies to the money counter.
class FXCoinController : public engine::Component {
public:
    /// The particle system on the same object.
    engine::Ref<engine::ParticleSystem> fxPS;
    /// Texts shown per `SetEarnings`: the first scheduled emission's particles, at most 3.
    float currentParticleCount = 0.0f;
    /// The text of each hit, "+" and the share.
    std::string earningsPerParticle;
    /// Texts requested since the last `SetEarnings`.
    int spawnedTextsCount = 0;
    /// Reused list of the collisions with one object.
    std::vector<engine::ParticleCollisionEvent> collisionEvents;

    /// Splits `totalEarnings` over the coming hits.
    void SetEarnings(float totalEarnings);

    /// Takes the particle system and counts its first scheduled emission.
    void awake() override;
    /// Shows an earnings text at each hit on `other`, up to `currentParticleCount` in all.
    void onParticleCollision(engine::GameObject& other) override;
};
