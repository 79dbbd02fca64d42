/*
 * Exercises a pool of visual effects: how instances are created, handed out, placed under a parent
 * and taken back, and how particular effects receive their text, earnings or colour. Each fixture
 * builds a scene whose effects manager is given inactive templates, from which it fills one pool
 * per effect type. A request activates an instance and puts it where it is wanted; a return hides
 * it and moves it back under the manager, at once or after a delay. The first fixture uses plain
 * particles, the second real effect behaviours.
 */
#include "../core/GameWorld.h"
#include "engine/core/Prefab.h"
#include "engine/math/MathUtils.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/Text.h"
#include "game/core/MoneyManager.h"
#include "game/presentation/AnimatedTextEffectController.h"
#include "game/presentation/EffectsManager.h"
#include "game/presentation/EquipedItemFXController.h"
#include "game/presentation/FXCoinController.h"
#include "game/presentation/OneShotEffect.h"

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
                // Each template is itself a live object in the scene. It is switched off so that
                // it does not play, and a reference to it is all the manager gets.
                GameObject& templ = prefab->instantiate();
                templ.setActive(false);
                return engine::Ref<GameObject>(templ);
            };
            EffectsManager& effects = GameObject::create("Effects").addComponent<EffectsManager>();
            // The list is filled after the component was added, so the manager may build its pools
            // only once the scene builder has set it.
            effects.effectModels = {{EffectType::CuttingHair, effect("Hair"), {}, {}},
                                    {EffectType::WashingWater, effect("Water"), {}, {}}};
        });
    }

    static EffectsManager& effects() { return *EffectsManager::instance(); }
    static std::shared_ptr<EffectModel> request(EffectType type, engine::Transform* parent = nullptr) {
        return effects().RequestEffect(type, {1.0f, 2.0f, 3.0f}, {0.0f, 90.0f, 0.0f}, parent);
    }
    // at() throws for a type without a pool, so this suits only the types that have a template.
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
            // The controller is the behaviour component on the instance, not the particle system
            // that was added before it.
            EXPECT_EQ(effect->effectController.get(), effect->obj->getComponent<Sparkle>());
            // The system on the child is left out of this list, although stopping the emission
            // reaches it as well.
            ASSERT_EQ(effect->particleSystems.size(), 1u) << "the own object's systems only";
            EXPECT_EQ(effect->particleSystems[0].get(), effect->obj->getComponent<ParticleSystem>());
        }
    }
}

TEST_F(EffectsManagerTest, PoolGrowsWhenEveryInstanceIsInUseAndReusesFreedOnes) {
    GameObject& tool = GameObject::create("Tool");
    std::vector<std::shared_ptr<EffectModel>> inUse;
    // Three requests use up the ready instances and the fourth has to add one, so the pool's size
    // changes from 3 to 4 only on the last pass.
    for (int i = 0; i < 4; ++i) {
        inUse.push_back(request(EffectType::CuttingHair, &tool.transform()));
        ASSERT_TRUE(inUse.back());
        EXPECT_EQ(poolSize(EffectType::CuttingHair), i < 3 ? 3u : 4u);
    }
    // The instance has been moved under the tool, yet its world position and rotation must equal
    // the requested ones.
    const engine::Transform& placed = inUse[3]->obj->transform();
    EXPECT_TRUE(inUse[3]->obj->activeSelf());
    EXPECT_EQ(placed.parent(), &tool.transform());
    EXPECT_LT(glm::distance(placed.position(), glm::vec3(1.0f, 2.0f, 3.0f)), 1e-5f);
    EXPECT_LT(engine::angleBetween(placed.rotation(), engine::quatFromEuler(0.0f, 90.0f, 0.0f)), 0.01f);

    // A delay of zero returns the effect within the call, with no frame in between.
    effects().ReturnEffectToPool(inUse[1], 0.0f);
    EXPECT_FALSE(inUse[1]->obj->activeSelf());
    EXPECT_EQ(inUse[1]->obj->transform().parent(), &effects().transform());
    // The freed entry is the only one not in use, so the next request has to hand out the same
    // object and leave the size at 4.
    EXPECT_EQ(request(EffectType::CuttingHair), inUse[1]);
    EXPECT_EQ(poolSize(EffectType::CuttingHair), 4u);
}

TEST_F(EffectsManagerTest, EffectUnderAHiddenParentCountsAsFree) {
    GameObject& tool = GameObject::create("Tool");
    const auto first = request(EffectType::CuttingHair, &tool.transform());
    // The effect itself stays switched on and is only hidden through its parent. Availability
    // therefore depends on the whole hierarchy, and the next request may take the effect away from
    // the hidden tool.
    tool.setActive(false);
    GameObject& pet = GameObject::create("Pet");
    EXPECT_EQ(request(EffectType::CuttingHair, &pet.transform()), first);
    EXPECT_EQ(first->obj->transform().parent(), &pet.transform());
    EXPECT_TRUE(first->obj->activeInHierarchy());
}

TEST_F(EffectsManagerTest, DelayedReturnOfWaterStopsItsEmissionAtOnce) {
    for (const EffectType type : {EffectType::WashingWater, EffectType::CuttingHair}) {
        const auto effect = request(type);
        // One frame lets the particle systems start, so that the check for stopped emission has
        // something to stop.
        runFrames(1);
        ParticleSystem& own = *effect->obj->getComponent<ParticleSystem>();
        ParticleSystem& child =
            *effect->obj->transform().getChild(0)->gameObject().getComponent<ParticleSystem>();
        ASSERT_TRUE(own.isEmitting());

        // One second is eight frames: after seven the effect is still out, and the eighth brings
        // it back.
        effects().ReturnEffectToPool(effect, 1.0f);
        const bool water = type == EffectType::WashingWater;
        // Water stops emitting as soon as its return is asked for, while hair goes on until it is
        // hidden.
        EXPECT_EQ(own.isEmitting(), !water);
        EXPECT_EQ(child.isEmitting(), !water) << "children stop too";
        runSeconds(0.875f);
        EXPECT_TRUE(effect->obj->activeSelf()) << "in use until the delay is over";
        // An effect waiting for its return still counts as in use, so this request has to get a
        // different instance.
        EXPECT_NE(request(type), effect);
        runFrames(1);
        EXPECT_FALSE(effect->obj->activeSelf());
        EXPECT_EQ(effect->obj->transform().parent(), &effects().transform());
    }
}

TEST_F(EffectsManagerTest, TakeBackPerTypeReturnsEveryInstanceInUse) {
    GameObject& tool = GameObject::create("Tool");
    // One effect hangs under the tool and the other has no parent given; both have to come back.
    const auto a = request(EffectType::CuttingHair, &tool.transform());
    const auto b = request(EffectType::CuttingHair);
    const auto water = request(EffectType::WashingWater);
    effects().DeactivateAllEffectsOfType(EffectType::CuttingHair);
    for (const auto& effect : {a, b}) {
        EXPECT_FALSE(effect->obj->activeSelf());
        EXPECT_EQ(effect->obj->transform().parent(), &effects().transform());
    }
    // Other types are not touched by the call.
    EXPECT_TRUE(water->obj->activeSelf());
    // A type that has no pool must be accepted quietly.
    effects().DeactivateAllEffectsOfType(EffectType::Confetti);
}

TEST_F(EffectsManagerTest, TypesWithoutATemplateYieldNoEffect) {
    EXPECT_EQ(request(EffectType::Confetti), nullptr);
    // The overloads for text and for item colour have to cope with a missing template just like
    // the plain one.
    effects().RequestEffect(EffectType::Coin, {}, {}, nullptr, "+5", 0.0f, nullptr);
    effects().RequestEffect(EffectType::EquipedItem, {}, {}, 3, nullptr);
    // Returning nothing is allowed, at once and with a delay. The wait afterwards outlasts the
    // one-second delay, so the late return runs inside the test.
    effects().ReturnEffectToPool(nullptr, 0.0f);
    effects().ReturnEffectToPool(nullptr, 1.0f);
    runSeconds(1.5f);
    EXPECT_TRUE(quiet());
}

TEST_F(EffectsManagerTest, RepeatedOrMissingTemplatesAreReported) {
    GameObject& holder = GameObject::create("More effects");
    // The holder is inactive while the component is added and its list filled; switching it on
    // afterwards builds the pools from the complete list.
    holder.setActive(false);
    EffectsManager& more = holder.addComponent<EffectsManager>();
    more.effectModels = {{EffectType::Hit, effects().effectModels[0].obj, {}, {}},
                         {EffectType::Hit, effects().effectModels[1].obj, {}, {}},
                         {EffectType::Stinky, nullptr, {}, {}}};
    holder.setActive(true);
    EXPECT_TRUE(log.contains(engine::LogLevel::Error,
                             "Effect type 4 has more than one template; the first one is used."));
    // A missing template is reported when the pools are built, not when the effect is first
    // requested.
    EXPECT_TRUE(log.contains(engine::LogLevel::Error,
                             "The template of effect type 13 is missing; it yields no effect."));
    // Only the repeated type has a pool. It holds three instances and not six, because the second
    // template is left out.
    EXPECT_EQ(more.spawnedEffects.size(), 1u);
    EXPECT_EQ(more.spawnedEffects.at(EffectType::Hit).size(), 3u);
}

/// A pool whose effects carry the text, coin and colour behaviours.
class EffectBehavioursTest : public GameWorld {
protected:
    EffectBehavioursTest() : GameWorld(0.125f) {
        loadScene(1, [](engine::Scene&) {
            GameObject::create("Money").addComponent<MoneyManager>();
            auto effect = [](const char* name, auto build) {
                GameObject& templ = engine::Prefab::create(name, build)->instantiate();
                templ.setActive(false);
                return engine::Ref<GameObject>(templ);
            };
            EffectsManager& effects = GameObject::create("Effects").addComponent<EffectsManager>();
            effects.effectModels = {
                {EffectType::CoinsEarnedText,
                 effect("Text",
                        [](GameObject& root) {
                            root.addComponent<AnimatedTextEffectController>();
                            // The text sits on a child object, so the behaviour has to find its
                            // label below itself.
                            GameObject::create("Label", &root.transform()).addComponent<engine::Text>();
                        }),
                 {},
                 {}},
                {EffectType::Coin,
                 effect("Coins",
                        [](GameObject& root) {
                            root.addComponent<ParticleSystem>().emission.bursts = {{0.0f, 10}};
                            root.addComponent<FXCoinController>();
                        }),
                 {},
                 {}},
                {EffectType::EquipedItem,
                 effect("Glow",
                        [](GameObject& root) {
                            // The alpha of 0.5 differs from that of opaque white, so the colour
                            // test can tell whether it was kept.
                            root.addComponent<ParticleSystem>().main.startColor =
                                glm::vec4(0.2f, 0.3f, 0.4f, 0.5f);
                            root.addComponent<EquipedItemFXController>();
                        }),
                 {},
                 {}},
                {EffectType::CuttingHair,
                 effect("Snip",
                        [](GameObject& root) {
                            // A single burst of five particles at time 0, each living half a
                            // second, with no steady emission. Nothing is left to see after 0.5
                            // seconds.
                            auto& burst = root.addComponent<ParticleSystem>();
                            burst.main.loop = false;
                            burst.main.duration = 0.25f;
                            burst.main.startLifetime = 0.5f;
                            burst.emission.rateOverTime = 0.0f;
                            burst.emission.bursts = {{0.0f, 5}};
                            root.addComponent<OneShotEffect>();
                        }),
                 {},
                 {}},
            };
        });
    }

    static EffectsManager& effects() { return *EffectsManager::instance(); }
    /// The behaviour of the instance of `type` that the last request handed out (the first one in use).
    template <class T>
    static T& inUse(EffectType type) {
        // Goes by the active flag in pool order. With several instances of a type in use it
        // returns the first of them, so the request examined should be the only one out.
        for (const auto& effect : effects().spawnedEffects.at(type)) {
            if (effect->obj->activeSelf()) {
                return *effect->obj->getComponent<T>();
            }
        }
        // Throwing ends the test with a clear message, as there is no instance to return a
        // reference to.
        throw std::runtime_error("no effect of the type is in use");
    }
};

TEST_F(EffectBehavioursTest, TextAndValueRequestsPassTheirLabelTargetAndEarnings) {
    GameObject& counter = GameObject::create("Counter");
    // The text request passes a value of -1, since only the label and the target matter for this
    // type.
    effects().RequestEffect(EffectType::CoinsEarnedText, {}, {}, nullptr, "+7", -1.0f, &counter.transform());
    auto& text = inUse<AnimatedTextEffectController>(EffectType::CoinsEarnedText);
    ASSERT_TRUE(text.label);
    EXPECT_EQ(text.label->text, "+7");
    EXPECT_EQ(text.targetToMove.get(), &counter.transform());

    effects().RequestEffect(EffectType::Coin, {}, {}, nullptr, "", 30.0f, nullptr);
    auto& coins = inUse<FXCoinController>(EffectType::Coin);
    // The amount is 30 / 3 = 10. It does not come from the burst, which also happens to have ten
    // particles but would give 30 / 10 = 3.
    EXPECT_EQ(coins.earningsPerParticle, "+10") << "a third of 30 per text";
    coins.earningsPerParticle = "unchanged";
    effects().RequestEffect(EffectType::Coin, {}, {}, nullptr, "", 0.0f, nullptr);
    EXPECT_EQ(coins.earningsPerParticle, "unchanged") << "no earnings without a positive value";

    // Extras that do not fit the type are left out.
    effects().RequestEffect(EffectType::Coin, {}, {}, nullptr, "+3", -1.0f, nullptr);
    effects().RequestEffect(EffectType::CoinsEarnedText, {}, {}, nullptr, "", 5.0f, nullptr);
}

TEST_F(EffectBehavioursTest, TheColourRequestTintsTheParticlesWhiteKeepingTheirAlpha) {
    effects().RequestEffect(EffectType::EquipedItem, {}, {}, 2, nullptr);
    const auto& systems = inUse<EquipedItemFXController>(EffectType::EquipedItem).particleSystems;
    ASSERT_EQ(systems.size(), 1u);
    // Red, green and blue are replaced by white, while the alpha is the template's own 0.5.
    EXPECT_EQ(systems[0]->main.startColor.min, glm::vec4(1.0f, 1.0f, 1.0f, 0.5f));
}

TEST_F(EffectBehavioursTest, AOneShotEffectGoesBackToThePoolWhenItsParticlesAreGone) {
    GameObject& pet = GameObject::create("Pet");
    const auto snip = effects().RequestEffect(EffectType::CuttingHair, {}, {}, &pet.transform());
    // Emission has ended at 0.25 seconds, but the particles last until 0.5, so an early return
    // would cut them off.
    runSeconds(0.25f);
    EXPECT_TRUE(snip->obj->activeSelf()) << "its particles still fly";
    // One second in total is well past the last particle. The test never returns the effect
    // itself; the behaviour on it has to do so.
    runSeconds(0.75f);
    EXPECT_FALSE(snip->obj->activeSelf());
    EXPECT_EQ(snip->obj->transform().parent(), &effects().transform());
}

} // namespace
