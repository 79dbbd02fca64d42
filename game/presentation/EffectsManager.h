#pragma once

#include "engine/core/Sequence.h"
#include "engine/core/Transform.h"
#include "game/core/MonoSingleton.h"
#include "game/presentation/EffectModel.h"
#include "game/presentation/EffectType.h"

#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

/// Keeps a pool of ready-made effects per effect type, so effects are reused instead of created and
/// destroyed during play. A free instance is one whose object is inactive in the hierarchy; it lives under
/// the manager. Pools grow by one when every instance is in use and never shrink.
class EffectsManager : public MonoSingleton<EffectsManager> {
public:
    /// Instances created per type at creation.
    int effectPerType = 3;
    /// Templates: one entry (type and template object) per type that can be requested.
    std::vector<EffectModel> effectModels;
    /// The pools, built at creation.
    std::map<EffectType, std::vector<std::shared_ptr<EffectModel>>> spawnedEffects;

    /// Hands out a free instance of `type` at `atPos` with world Euler angles `rot` (degrees), parented to
    /// `parent` (keeping its placement) when given, and active; null when the type has no pool.
    std::shared_ptr<EffectModel> RequestEffect(EffectType type, const glm::vec3& atPos, const glm::vec3& rot,
                                               engine::Transform* parent);
    /// The base request for a text or coin effect, which also gets `textValue` (text effects, when not
    /// empty) with its flight target, or `value` (coin effects, when positive).
    void RequestEffect(EffectType type, const glm::vec3& atPos, const glm::vec3& rot,
                       engine::Transform* parent, const std::string& textValue, float value,
                       engine::Transform* targetToMove);
    /// The base request for a colour effect, which also gets `mergeableType`.
    void RequestEffect(EffectType type, const glm::vec3& atPos, const glm::vec3& rot, int mergeableType,
                       engine::Transform* parent);
    /// Gives an instance back: at once, or after `delay` seconds (a `WashingWater` effect stops emitting
    /// at once). A null model is ignored.
    void ReturnEffectToPool(const std::shared_ptr<EffectModel>& currentEffectModel, float delay);
    /// Takes back every instance of `effectType` that is in use.
    void DeactivateAllEffectsOfType(EffectType effectType);

    /// Builds the pools (replaces the base creation step).
    void awake() override;

private:
    /// A new instance of `effect`'s template under the manager, inactive.
    std::shared_ptr<EffectModel> Spawn(const EffectModel& effect);
    /// Deactivates the instance and puts it back under the manager.
    void Recall(const EffectModel& effect);
    engine::Sequence DelayedReturn(std::shared_ptr<EffectModel> effect, float delay);
};
