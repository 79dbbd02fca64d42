#include "../core/GameWorld.h"
#include "engine/core/Prefab.h"
#include "engine/math/MathUtils.h"
#include "engine/particles/ParticleSystem.h"
#include "game/presentation/EffectsManager.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using engine::GameObject;
using engine::ParticleSystem;

/// The behaviour of the test effects.
class Sparkle : public engine::Component {};

namespace {

class EffectsManagerTest : public GameWorld {
protected:
    EffectsManagerTest() : GameWorld(0.125f) {
        loadScene(1, [](engine::Scene&) {
            // Both templates carry a particle system on their own object and one on a child.
            auto effect = [](const char* name) {
                auto prefab = engine::Prefab::create(name, [](GameObject& root) {
                    root.addComponent<ParticleSystem>();
                    root.addComponent<Sparkle>();
                    GameObject::create("Drops", &root.transform()).addComponent<ParticleSystem>();
                });
                GameObject& templ = prefab->instantiate();
                templ.setActive(false);
                return engine::Ref<GameObject>(templ);
            };
            EffectsManager& effects = GameObject::create("Effects").addComponent<EffectsManager>();
            effects.effectModels = {{EffectType::CuttingHair, effect("Hair"), {}, {}},
                                    {EffectType::WashingWater, effect("Water"), {}, {}}};
        });
    }

    static EffectsManager& effects() { return *EffectsManager::instance(); }
    static std::shared_ptr<EffectModel> request(EffectType type, engine::Transform* parent = nullptr) {
        return effects().RequestEffect(type, {1.0f, 2.0f, 3.0f}, {0.0f, 90.0f, 0.0f}, parent);
    }
    static size_t poolSize(EffectType type) { return effects().spawnedEffects.at(type).size(); }
};

TEST_F(EffectsManagerTest, PoolsHoldThreeFreeInstancesPerTemplate) {
    ASSERT_EQ(effects().spawnedEffects.size(), 2u);
    for (const auto& [type, pool] : effects().spawnedEffects) {
        ASSERT_EQ(pool.size(), 3u);
        for (const auto& effect : pool) {
            EXPECT_EQ(effect->effectType, type);
            ASSERT_TRUE(effect->obj);
            EXPECT_FALSE(effect->obj->activeSelf());
            EXPECT_EQ(effect->obj->transform().parent(), &effects().transform());
            EXPECT_EQ(effect->effectController.get(), effect->obj->getComponent<Sparkle>());
            ASSERT_EQ(effect->particleSystems.size(), 1u) << "the own object's systems only";
            EXPECT_EQ(effect->particleSystems[0].get(), effect->obj->getComponent<ParticleSystem>());
        }
    }
}

TEST_F(EffectsManagerTest, PoolGrowsWhenEveryInstanceIsInUseAndReusesFreedOnes) {
    GameObject& tool = GameObject::create("Tool");
    std::vector<std::shared_ptr<EffectModel>> inUse;
    for (int i = 0; i < 4; ++i) {
        inUse.push_back(request(EffectType::CuttingHair, &tool.transform()));
        ASSERT_TRUE(inUse.back());
        EXPECT_EQ(poolSize(EffectType::CuttingHair), i < 3 ? 3u : 4u);
    }
    const engine::Transform& placed = inUse[3]->obj->transform();
    EXPECT_TRUE(inUse[3]->obj->activeSelf());
    EXPECT_EQ(placed.parent(), &tool.transform());
    EXPECT_LT(glm::distance(placed.position(), glm::vec3(1.0f, 2.0f, 3.0f)), 1e-5f);
    EXPECT_LT(engine::angleBetween(placed.rotation(), engine::quatFromEuler(0.0f, 90.0f, 0.0f)), 0.01f);

    effects().ReturnEffectToPool(inUse[1], 0.0f);
    EXPECT_FALSE(inUse[1]->obj->activeSelf());
    EXPECT_EQ(inUse[1]->obj->transform().parent(), &effects().transform());
    EXPECT_EQ(request(EffectType::CuttingHair), inUse[1]);
    EXPECT_EQ(poolSize(EffectType::CuttingHair), 4u);
}

TEST_F(EffectsManagerTest, EffectUnderAHiddenParentCountsAsFree) {
    GameObject& tool = GameObject::create("Tool");
    const auto first = request(EffectType::CuttingHair, &tool.transform());
    tool.setActive(false);
    GameObject& pet = GameObject::create("Pet");
    EXPECT_EQ(request(EffectType::CuttingHair, &pet.transform()), first);
    EXPECT_EQ(first->obj->transform().parent(), &pet.transform());
    EXPECT_TRUE(first->obj->activeInHierarchy());
}

TEST_F(EffectsManagerTest, DelayedReturnOfWaterStopsItsEmissionAtOnce) {
    for (const EffectType type : {EffectType::WashingWater, EffectType::CuttingHair}) {
        const auto effect = request(type);
        runFrames(1);
        ParticleSystem& own = *effect->obj->getComponent<ParticleSystem>();
        ParticleSystem& child =
            *effect->obj->transform().getChild(0)->gameObject().getComponent<ParticleSystem>();
        ASSERT_TRUE(own.isEmitting());

        effects().ReturnEffectToPool(effect, 1.0f);
        const bool water = type == EffectType::WashingWater;
        EXPECT_EQ(own.isEmitting(), !water);
        EXPECT_EQ(child.isEmitting(), !water) << "children stop too";
        runSeconds(0.875f);
        EXPECT_TRUE(effect->obj->activeSelf()) << "in use until the delay is over";
        EXPECT_NE(request(type), effect);
        runFrames(1);
        EXPECT_FALSE(effect->obj->activeSelf());
        EXPECT_EQ(effect->obj->transform().parent(), &effects().transform());
    }
}

TEST_F(EffectsManagerTest, TakeBackPerTypeReturnsEveryInstanceInUse) {
    GameObject& tool = GameObject::create("Tool");
    const auto a = request(EffectType::CuttingHair, &tool.transform());
    const auto b = request(EffectType::CuttingHair);
    const auto water = request(EffectType::WashingWater);
    effects().DeactivateAllEffectsOfType(EffectType::CuttingHair);
    for (const auto& effect : {a, b}) {
        EXPECT_FALSE(effect->obj->activeSelf());
        EXPECT_EQ(effect->obj->transform().parent(), &effects().transform());
    }
    EXPECT_TRUE(water->obj->activeSelf());
    effects().DeactivateAllEffectsOfType(EffectType::Confetti);
}

TEST_F(EffectsManagerTest, TypesWithoutATemplateYieldNoEffect) {
    EXPECT_EQ(request(EffectType::Confetti), nullptr);
    effects().RequestEffect(EffectType::Coin, {}, {}, nullptr, "+5", 0.0f, nullptr);
    effects().RequestEffect(EffectType::EquipedItem, {}, {}, 3, nullptr);
    effects().ReturnEffectToPool(nullptr, 0.0f);
    effects().ReturnEffectToPool(nullptr, 1.0f);
    runSeconds(1.5f);
    EXPECT_TRUE(quiet());
}

TEST_F(EffectsManagerTest, RepeatedOrMissingTemplatesAreReported) {
    GameObject& holder = GameObject::create("More effects");
    holder.setActive(false);
    EffectsManager& more = holder.addComponent<EffectsManager>();
    more.effectModels = {{EffectType::Hit, effects().effectModels[0].obj, {}, {}},
                         {EffectType::Hit, effects().effectModels[1].obj, {}, {}},
                         {EffectType::Stinky, nullptr, {}, {}}};
    holder.setActive(true);
    EXPECT_TRUE(log.contains(engine::LogLevel::Error,
                             "Effect type 4 has more than one template; the first one is used."));
    EXPECT_TRUE(log.contains(engine::LogLevel::Error,
                             "The template of effect type 13 is missing; it yields no effect."));
    EXPECT_EQ(more.spawnedEffects.size(), 1u);
    EXPECT_EQ(more.spawnedEffects.at(EffectType::Hit).size(), 3u);
}

} // namespace
