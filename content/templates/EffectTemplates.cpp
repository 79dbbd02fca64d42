#include "content/templates/EffectTemplates.h"

#include "content/templates/Props.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/ui/Text.h"
#include "game/presentation/AnimatedTextEffectController.h"
#include "game/presentation/EffectsManager.h"
#include "game/presentation/FXStinkyController.h"
#include "game/presentation/MoneyBunchManager.h"
#include "game/presentation/MoneyDeckController.h"

#include <fmt/format.h>

namespace content {

void addEffects() {
    using engine::GameObject;
    auto& effects = GameObject::create("Effects").addComponent<EffectsManager>();
    struct Particles {
        EffectType type;
        float rate;
        glm::vec4 colour;
    };
    const Particles kinds[] = {
        {EffectType::Confetti, 60.0f, {0.95f, 0.55f, 0.65f, 1.0f}},
        {EffectType::CuttingHair, 30.0f, {0.90f, 0.80f, 0.60f, 1.0f}},
        {EffectType::WashingWater, 80.0f, {0.55f, 0.75f, 1.0f, 0.8f}},
        {EffectType::WashingSoapBubbles, 40.0f, {1.0f, 1.0f, 1.0f, 0.8f}},
        {EffectType::HairDryerWind, 50.0f, {0.95f, 0.95f, 0.90f, 0.5f}},
        {EffectType::Stinky, 6.0f, {0.55f, 0.70f, 0.30f, 0.6f}},
        {EffectType::WaterSplashes, 60.0f, {0.55f, 0.75f, 1.0f, 0.8f}},
        {EffectType::GroomingStepCompleted, 60.0f, {0.98f, 0.85f, 0.30f, 1.0f}},
        {EffectType::CashSpawn, 30.0f, {0.35f, 0.75f, 0.35f, 1.0f}},
        {EffectType::Coin, 20.0f, {0.98f, 0.80f, 0.20f, 1.0f}},
    };
    for (const Particles& kind : kinds) {
        GameObject& effect =
            templateOf(fmt::format("Effect {}", static_cast<int>(kind.type)), [kind](GameObject& root) {
                if (kind.type == EffectType::Stinky) {
                    root.addComponent<FXStinkyController>();
                }
                auto& particles = root.addComponent<engine::ParticleSystem>();
                particles.emission.rateOverTime = kind.rate;
                particles.main.startLifetime = {0.5f, 1.0f};
                particles.main.startSpeed = {0.5f, 1.5f};
                particles.main.startSize = {0.015f, 0.04f};
                particles.main.startColor = kind.colour;
                particles.shape.radius = 0.1f;
            });
        effects.effectModels.push_back({.effectType = kind.type, .obj = effect});
    }
    GameObject& coinsText = templateOf("Coins text", [](GameObject& root) {
        root.addComponent<AnimatedTextEffectController>();
        GameObject::create("Label", &root.transform()).addComponent<engine::Text>();
    });
    effects.effectModels.push_back({.effectType = EffectType::CoinsEarnedText, .obj = coinsText});

    auto& bunch = GameObject::create("Money decks").addComponent<MoneyBunchManager>();
    bunch.initialSpawnAmount = 10;
    bunch.moneyDeckPrefab = engine::Prefab::create("Money deck", [](GameObject& root) {
        prop("Bills", engine::MeshPrimitives::box({0.3f, 0.05f, 0.15f}), {0.35f, 0.70f, 0.35f, 1.0f},
             glm::vec3(0.0f), &root.transform());
        root.addComponent<engine::Rigidbody>();
        root.addComponent<engine::BoxCollider>().setSize({0.3f, 0.05f, 0.15f});
        auto& deck = root.addComponent<MoneyDeckController>();
        deck.animationSpeed = 20.0f;
        deck.rotationDir = {0.0f, 1.0f, 0.0f};
        deck.targetScale = glm::vec3(0.2f);
    });
}

} // namespace content
