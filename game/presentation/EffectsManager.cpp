/*
 * Lends out copies of effect templates and takes them back for reuse. Creation fills one pool per
 * type, and a request before that finds no pool and yields null. No separate record of use is
 * kept: an instance is free exactly when its object is inactive in the hierarchy, so an effect
 * that switches itself off is free again without a return call. The text, coin and colour requests
 * all go through the base request and then hand their data to the behaviour that `Spawn` found on
 * the copy.
 */
#include "game/presentation/EffectsManager.h"

#include "engine/core/Scheduler.h"
#include "engine/math/MathUtils.h"
#include "game/presentation/AnimatedTextEffectController.h"
#include "game/presentation/EquipedItemFXController.h"
#include "game/presentation/FXCoinController.h"

#include <algorithm>
#include <fmt/format.h>

namespace {

/// A component of the game's own (a behaviour) rather than one of the engine's.
bool isBehaviour(const engine::Component& component) {
    // `typeid` on the reference gives the dynamic type, so a game class derived from an engine
    // component is judged by its own name.
    return !MonoSingletonRegistry::typeName(typeid(component)).starts_with("engine::");
}

} // namespace

void EffectsManager::awake() {
    spawnedEffects.clear();
    for (const EffectModel& effect : effectModels) {
        const int type = static_cast<int>(effect.effectType);
        // A type enters the map only with a usable template, so an entry without an object does
        // not block a later entry of the same type.
        if (spawnedEffects.contains(effect.effectType)) {
            engine::Log::error(
                fmt::format("Effect type {} has more than one template; the first one is used.", type));
            continue;
        }
        if (!effect.obj) {
            engine::Log::error(
                fmt::format("The template of effect type {} is missing; it yields no effect.", type));
            continue;
        }
        // The lookup creates the pool even when `effectPerType` is 0; requests then fill it one
        // instance at a time.
        auto& pool = spawnedEffects[effect.effectType];
        for (int i = 0; i < effectPerType; ++i) {
            pool.push_back(Spawn(effect));
        }
    }
}

std::shared_ptr<EffectModel> EffectsManager::Spawn(const EffectModel& effect) {
    auto instance = std::make_shared<EffectModel>();
    instance->effectType = effect.effectType;
    engine::GameObject& object = engine::GameObject::instantiate(*effect.obj, &transform());
    // Switched off at once, since an active copy would count as in use.
    object.setActive(false);
    instance->obj = object;
    for (const auto& component : object.components()) {
        // Only the first match is kept; the reference stays empty when the object has engine
        // components alone.
        if (!instance->effectController && isBehaviour(*component)) {
            instance->effectController = component.get();
        }
    }
    for (engine::ParticleSystem* system : object.getComponents<engine::ParticleSystem>()) {
        instance->particleSystems.emplace_back(system);
    }
    return instance;
}

std::shared_ptr<EffectModel> EffectsManager::RequestEffect(EffectType type, const glm::vec3& atPos,
                                                           const glm::vec3& rot, engine::Transform* parent) {
    const auto found = spawnedEffects.find(type);
    if (found == spawnedEffects.end()) {
        return nullptr;
    }
    auto& pool = found->second;
    std::shared_ptr<EffectModel> effect;
    for (const auto& candidate : pool) {
        // Instances whose object is gone are skipped but stay in the list. One under an inactive
        // parent also counts as free.
        if (candidate->obj && !candidate->obj->activeInHierarchy()) {
            effect = candidate;
            break;
        }
    }
    if (!effect) {
        // `awake` made the pool from an entry of this type, so the search succeeds as long as
        // `effectModels` keeps its entries. The object is still checked, and an empty one gives
        // null.
        const auto templ = std::find_if(effectModels.begin(), effectModels.end(),
                                        [type](const EffectModel& e) { return e.effectType == type; });
        if (!templ->obj) {
            return nullptr;
        }
        effect = Spawn(*templ);
        pool.push_back(effect);
    }
    engine::Transform& placed = effect->obj->transform();
    // The world pose is set first and kept by the parenting, and activation comes last, so enable
    // handlers see the final placement. Without a `parent` the instance stays under its present
    // one.
    placed.setPositionAndRotation(atPos, engine::quatFromEuler(rot));
    if (parent) {
        placed.setParent(parent, true);
    }
    effect->obj->setActive(true);
    return effect;
}

void EffectsManager::RequestEffect(EffectType type, const glm::vec3& atPos, const glm::vec3& rot,
                                   engine::Transform* parent, const std::string& textValue, float value,
                                   engine::Transform* targetToMove) {
    const auto effect = RequestEffect(type, atPos, rot, parent);
    if (!effect) {
        return;
    }
    // The data arrives after activation, so the behaviour has already been enabled when it gets
    // its text or earnings. A behaviour of another class is left alone by the casts.
    engine::Component* behaviour = effect->effectController.get();
    if (!textValue.empty() && (type == EffectType::CoinsEarnedText || type == EffectType::HealthDamage)) {
        if (auto* text = dynamic_cast<AnimatedTextEffectController*>(behaviour)) {
            text->InitText(textValue, targetToMove);
        }
    }
    if (value > 0.0f && (type == EffectType::Coin || type == EffectType::HitCoin)) {
        if (auto* coins = dynamic_cast<FXCoinController*>(behaviour)) {
            coins->SetEarnings(value);
        }
    }
}

void EffectsManager::RequestEffect(EffectType type, const glm::vec3& atPos, const glm::vec3& rot,
                                   int mergeableType, engine::Transform* parent) {
    const auto effect = RequestEffect(type, atPos, rot, parent);
    if (!effect || type != EffectType::EquipedItem) {
        return;
    }
    if (auto* colours = dynamic_cast<EquipedItemFXController*>(effect->effectController.get())) {
        colours->InitFX(mergeableType);
    }
}

void EffectsManager::ReturnEffectToPool(const std::shared_ptr<EffectModel>& currentEffectModel, float delay) {
    if (!currentEffectModel) {
        return;
    }
    if (delay > 0.0f) {
        // The sequence holds its own shared pointer, so the model outlives the caller's copy
        // during the wait.
        engine::Scheduler::run(*this, DelayedReturn(currentEffectModel, delay));
    } else {
        Recall(*currentEffectModel);
    }
}

engine::Sequence EffectsManager::DelayedReturn(std::shared_ptr<EffectModel> effect, float delay) {
    if (effect->effectType == EffectType::WashingWater) {
        // Only emission stops, so water already in the air can play out during the delay before
        // the object is hidden.
        for (const auto& system : effect->particleSystems) {
            if (system) {
                system->stop(engine::ParticleSystem::StopBehavior::StopEmitting, true);
            }
        }
    }
    co_await engine::waitSeconds(delay);
    Recall(*effect);
}

void EffectsManager::DeactivateAllEffectsOfType(EffectType effectType) {
    const auto found = spawnedEffects.find(effectType);
    if (found == spawnedEffects.end()) {
        return;
    }
    for (const auto& effect : found->second) {
        if (effect->obj && effect->obj->activeInHierarchy()) {
            Recall(*effect);
        }
    }
}

void EffectsManager::Recall(const EffectModel& effect) {
    if (effect.obj) {
        effect.obj->setActive(false);
        // Back under the manager, the instance no longer hangs on the parent it was lent to.
        effect.obj->transform().setParent(&transform());
    }
}
