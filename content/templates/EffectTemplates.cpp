#include "content/templates/EffectTemplates.h"

#include "content/templates/GroomingLayout.h"
#include "content/templates/Props.h"
#include "content/templates/ScreenLabel.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "game/presentation/AnimatedTextEffectController.h"
#include "game/presentation/EffectsManager.h"
#include "game/presentation/FXCoinController.h"
#include "game/presentation/FXStinkyController.h"
#include "game/presentation/MoneyBunchManager.h"
#include "game/presentation/MoneyDeckController.h"
#include "game/presentation/OneShotEffect.h"

#include <fmt/format.h>

namespace content {
namespace {

/// A few gold coins that spring up, fall and show the earnings where they land.
void buildCoins(engine::GameObject& root) {
    auto& coins = root.addComponent<engine::ParticleSystem>();
    coins.main.loop = false;
    coins.main.duration = 0.3f;
    coins.main.startLifetime = 2.0f;
    // Up and a little apart, so they come down on the counter top and show their texts there.
    coins.main.startSpeed = {1.6f, 2.2f};
    coins.main.startSize = 0.09f;
    coins.main.startColor = glm::vec4(0.98f, 0.78f, 0.22f, 1.0f);
    coins.main.gravityModifier = 1.0f;
    coins.main.simulationSpace = engine::SimulationSpace::World;
    coins.emission.rateOverTime = 0.0f;
    coins.emission.bursts = {{0.0f, 3}};
    coins.shape.angle = 12.0f;
    coins.shape.radius = 0.05f;
    coins.collision.enabled = true;
    coins.collision.sendCollisionMessages = true;
    coins.collision.lifetimeLoss = 1.0f;
    root.addComponent<FXCoinController>();
    root.addComponent<OneShotEffect>();
}

/// A "+X" text on its own canvas that flies to the money counter.
void buildCoinsText(engine::GameObject& root) {
    auto& text = root.addComponent<AnimatedTextEffectController>();
    text.animSpeed = 6.0f;
    root.addComponent<engine::Canvas>().sortingOrder = 5;
    engine::GameObject& label = engine::GameObject::create("Label", &root.transform());
    auto& rect = label.addComponent<engine::UIRect>();
    // Both anchors sit on the same corner, so `sizeDelta` is the label's full size, 260 by 90,
    // whatever the size of the canvas.
    rect.anchorMin = rect.anchorMax = glm::vec2(0.0f);
    rect.sizeDelta = {260.0f, 90.0f};
    auto& caption = label.addComponent<engine::Text>();
    caption.fontSize = 72.0f;
    caption.color = {0.98f, 0.72f, 0.10f, 1.0f};
    // Keeps the flying text from catching clicks meant for the interface beneath it.
    caption.raycastTarget = false;
    root.addComponent<ScreenLabel>().label = rect;
}

} // namespace

void addEffects() {
    using engine::GameObject;
    auto& effects = GameObject::create("Effects").addComponent<EffectsManager>();
    struct Particles {
        EffectType type;
        float rate;
        glm::vec4 colour;
        /// Sizes and speeds of the particles.
        engine::MinMaxFloat size{0.015f, 0.04f};
        engine::MinMaxFloat speed{0.5f, 1.5f};
        /// A burst that plays once and goes back to the pool by itself.
        int burst = 0;
        engine::MinMaxFloat lifetime{0.5f, 1.0f};
    };
    const Particles kinds[] = {
        {EffectType::Confetti, 60.0f, {0.95f, 0.55f, 0.65f, 1.0f}},
        {EffectType::CuttingHair, 0.0f, {0.90f, 0.80f, 0.60f, 1.0f}, {0.01f, 0.025f}, {0.3f, 0.8f}, 12},
        // Water sprays forward from the shower head; air from the dryer streams out in pale wisps.
        {EffectType::WashingWater,
         120.0f,
         {0.55f, 0.78f, 1.0f, 0.8f},
         {0.012f, 0.025f},
         {2.0f, 3.0f},
         0,
         {0.2f, 0.3f}},
        {EffectType::WashingSoapBubbles, 40.0f, {1.0f, 1.0f, 1.0f, 0.9f}, {0.04f, 0.09f}, {0.05f, 0.2f}},
        {EffectType::HairDryerWind,
         90.0f,
         {0.92f, 0.96f, 1.0f, 0.55f},
         {0.02f, 0.05f},
         {2.5f, 3.5f},
         0,
         {0.2f, 0.35f}},
        {EffectType::Stinky, 6.0f, {0.55f, 0.70f, 0.30f, 0.6f}},
        {EffectType::WaterSplashes, 0.0f, {0.55f, 0.75f, 1.0f, 0.8f}, {0.015f, 0.04f}, {0.5f, 1.5f}, 30},
        {EffectType::GroomingStepCompleted,
         0.0f,
         {0.98f, 0.85f, 0.30f, 1.0f},
         {0.004f, 0.01f},
         {0.05f, 0.15f},
         60},
        {EffectType::CashSpawn, 0.0f, {0.35f, 0.75f, 0.35f, 1.0f}, {0.015f, 0.04f}, {0.5f, 1.5f}, 25},
    };
    for (const Particles& kind : kinds) {
        GameObject& effect =
            templateOf(fmt::format("Effect {}", static_cast<int>(kind.type)), [kind](GameObject& root) {
                if (kind.type == EffectType::Stinky) {
                    root.addComponent<FXStinkyController>();
                }
                auto& particles = root.addComponent<engine::ParticleSystem>();
                particles.emission.rateOverTime = kind.rate;
                particles.main.startLifetime = kind.lifetime;
                particles.main.startSpeed = kind.speed;
                particles.main.startSize = kind.size;
                particles.main.startColor = kind.colour;
                particles.shape.radius = 0.05f;
                particles.shape.angle = 12.0f;
                if (kind.type == EffectType::WashingSoapBubbles) {
                    // Foam builds on the pet's coat all round its body.
                    particles.shape.shape = engine::ParticleShapeModule::Shape::Sphere;
                    particles.shape.radius = GroomingLayout::kPetRadius + 0.05f;
                    particles.main.simulationSpace = engine::SimulationSpace::World;
                }
                if (kind.type == EffectType::GroomingStepCompleted) {
                    // Glitter along the progress bar, which the effect's anchor is level with.
                    particles.shape.shape = engine::ParticleShapeModule::Shape::Box;
                    particles.shape.boxSize = {0.42f, 0.08f, 0.01f};
                }
                if (kind.burst > 0) {
                    particles.main.loop = false;
                    particles.main.duration = 0.2f;
                    particles.emission.bursts = {{0.0f, kind.burst}};
                    root.addComponent<OneShotEffect>();
                }
            });
        effects.effectModels.push_back({.effectType = kind.type, .obj = effect});
    }
    effects.effectModels.push_back({.effectType = EffectType::Coin, .obj = templateOf("Coins", buildCoins)});
    effects.effectModels.push_back(
        {.effectType = EffectType::CoinsEarnedText, .obj = templateOf("Coins text", buildCoinsText)});

    auto& bunch = GameObject::create("Money decks").addComponent<MoneyBunchManager>();
    bunch.initialSpawnAmount = 10;
    // Close together, so the decks land on the counter top rather than on the floor in front of it.
    bunch.spawnRadius = 0.25f;
    bunch.moneyDeckPrefab = engine::Prefab::create("Money deck", [](GameObject& root) {
        prop("Bills", engine::MeshPrimitives::box({0.3f, 0.05f, 0.15f}), {0.35f, 0.70f, 0.35f, 1.0f},
             glm::vec3(0.0f), &root.transform());
        // Paper: it floats down and settles where it lands instead of sliding off the counter.
        auto& paper = root.addComponent<engine::Rigidbody>();
        paper.setDrag(3.0f);
        paper.setAngularDrag(3.0f);
        root.addComponent<engine::BoxCollider>().setSize({0.3f, 0.05f, 0.15f});
        auto& deck = root.addComponent<MoneyDeckController>();
        deck.animationSpeed = 20.0f;
        deck.rotationDir = {0.0f, 1.0f, 0.0f};
        deck.targetScale = glm::vec3(0.2f);
    });
}

} // namespace content
