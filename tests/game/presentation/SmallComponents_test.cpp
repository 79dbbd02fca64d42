/*
 * Checks several small presentation components, each in a scene holding little more than the
 * component needs. The effect tests go through a real `EffectsManager`, so they also cover what
 * happens when a pooled effect is used a second time. The safe area, billboard, slow-motion and
 * health bar tests set an input, run frames where the component needs them and compare the result
 * with a table or fixed values. Screen size and time scale are global state, so the tests that
 * change them also put them back.
 */
#include "engine/core/Prefab.h"
#include "engine/core/Time.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/UIRect.h"
#include "game/core/DataManager.h"
#include "game/core/GameWorld.h"
#include "game/core/MoneyManager.h"
#include "game/presentation/Billboard.h"
#include "game/presentation/EffectsManager.h"
#include "game/presentation/EquipedItemFXController.h"
#include "game/presentation/FXStinkyController.h"
#include "game/presentation/HealthBarController.h"
#include "game/presentation/SafeArea.h"
#include "game/presentation/SlowmoToggler.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

using engine::GameObject;

namespace {

/// An effect pool with a `Stinky` effect (a 40 per second system with a 20 per second child) and an
/// `EquipedItem` effect (a half transparent grey system with an opaque child).
class EffectComponents : public GameWorld {
protected:
    void SetUp() override {
        // The child system has half the root's rate, so a test can tell scaling each system from
        // its own rate apart from writing one rate to both.
        auto stinky = engine::Prefab::create("Stinky", [](GameObject& root) {
            root.addComponent<FXStinkyController>();
            root.addComponent<engine::ParticleSystem>().emission.rateOverTime = 40.0f;
            GameObject::create("Puff", &root.transform())
                .addComponent<engine::ParticleSystem>()
                .emission.rateOverTime = 20.0f;
        });
        auto equiped = engine::Prefab::create("EquipedItem", [](GameObject& root) {
            root.addComponent<EquipedItemFXController>();
            root.addComponent<engine::ParticleSystem>().main.startColor = glm::vec4(0.5f, 0.5f, 0.5f, 0.5f);
            GameObject::create("Sparks", &root.transform()).addComponent<engine::ParticleSystem>();
        });
        // The prefabs are captured by copy, while `this` lets the lambda store the manager in the
        // fixture for the tests to use.
        loadScene(1, [=, this](engine::Scene&) {
            auto& manager = GameObject::create("Effects").addComponent<EffectsManager>();
            for (const auto& [type, prefab] :
                 {std::pair{EffectType::Stinky, stinky}, std::pair{EffectType::EquipedItem, equiped}}) {
                GameObject& templ = prefab->instantiate();
                // The instance serves as the template for the pool and is switched off so that it
                // doesn't act as a live effect in the scene.
                templ.setActive(false);
                manager.effectModels.push_back({.effectType = type, .obj = templ});
            }
            effects = manager;
        });
    }

    static std::vector<float> rates(const EffectModel& effect) {
        std::vector<float> out;
        // Passing true includes inactive objects, so the rates can be read whatever the effect's
        // state. The root's system comes before its child's, and the expected lists depend on that
        // order.
        for (auto* system : effect.obj->getComponentsInChildren<engine::ParticleSystem>(true)) {
            out.push_back(system->emission.rateOverTime);
        }
        return out;
    }

    engine::Ref<EffectsManager> effects;
};

TEST_F(EffectComponents, StinkThinsWithWashingAndARequestedEffectStartsAtFullStrength) {
    struct Case {
        float t;
        std::vector<float> rates;
    };
    // The rate is the original one times 1 - t, with t held between 0 and 1. At 0.25 this gives 40
    // * 0.75 = 30 and 20 * 0.75 = 15, while -1 counts as 0 and 3 as 1. The order matters: full
    // strength is expected right after thinned and stopped states, which would fail if the current
    // rate were scaled instead of the original.
    const Case cases[] = {{0.25f, {30.0f, 15.0f}},
                          {0.0f, {40.0f, 20.0f}},
                          {1.0f, {0.0f, 0.0f}},
                          {-1.0f, {40.0f, 20.0f}},
                          {3.0f, {0.0f, 0.0f}}};
    auto effect = effects->RequestEffect(EffectType::Stinky, {}, {}, nullptr);
    auto* stink = dynamic_cast<FXStinkyController*>(effect->effectController.get());
    ASSERT_NE(stink, nullptr);
    for (const Case& c : cases) {
        stink->UpdateFX(c.t);
        EXPECT_EQ(rates(*effect), c.rates) << "t = " << c.t;
    }

    // The effect goes back to the pool thinned to 30 and 15. The next request must restore 40 and
    // 20 before handing it out, or a new customer of the pool would get a weakened effect.
    stink->UpdateFX(0.25f);
    effects->ReturnEffectToPool(effect, 0.0f);
    auto again = effects->RequestEffect(EffectType::Stinky, {}, {}, nullptr);
    ASSERT_EQ(again, effect); // the pool hands out the same instance
    EXPECT_EQ(rates(*again), (std::vector<float>{40.0f, 20.0f}));
    EXPECT_FALSE(stink->needsReset);
}

TEST_F(EffectComponents, EquipedItemParticlesTakeTheColourAndKeepTheirAlpha) {
    auto effect = effects->RequestEffect(EffectType::EquipedItem, {}, {}, nullptr);
    auto* controller = dynamic_cast<EquipedItemFXController*>(effect->effectController.get());
    ASSERT_NE(controller, nullptr);
    auto systems = effect->obj->getComponentsInChildren<engine::ParticleSystem>(true);
    ASSERT_EQ(systems.size(), 2u);

    controller->InitFX(4);
    // White replaces the grey, but the root keeps its alpha of 0.5 and the child its 1. The same
    // holds below, where the alpha of 0.1 in the given colour is ignored. The checks switch
    // between `min` and `max`, so both ends of each system's colour are covered.
    EXPECT_EQ(systems[0]->main.startColor.min, glm::vec4(1.0f, 1.0f, 1.0f, 0.5f));
    EXPECT_EQ(systems[1]->main.startColor.max, glm::vec4(1.0f));

    controller->SetParticleColors({1.0f, 0.0f, 0.0f, 0.1f});
    EXPECT_EQ(systems[0]->main.startColor.max, glm::vec4(1.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_EQ(systems[1]->main.startColor.min, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
}

class SafeAreaTest : public GameWorld {
protected:
    // The screen size and safe area outlive the scene, so they are reset here to keep them from
    // leaking into later tests.
    void TearDown() override { engine::Screen::reset(); }
};

TEST_F(SafeAreaTest, AnchorsFollowTheSafeAreaAtCreation) {
    struct Case {
        int width, height;
        engine::Rect area;
        glm::vec2 anchorMin, anchorMax;
    };
    // Anchors are the edges of the safe area divided by the screen size. In the first row the
    // bottom is 50 / 1000 = 0.05 and the top is (50 + 900) / 1000 = 0.95.
    const Case cases[] = {
        {500, 1000, {0.0f, 50.0f, 500.0f, 900.0f}, {0.0f, 0.05f}, {1.0f, 0.95f}},
        {1000, 2000, {100.0f, 0.0f, 800.0f, 2000.0f}, {0.1f, 0.0f}, {0.9f, 1.0f}},
        {1080, 1920, {0.0f, 0.0f, 1080.0f, 1920.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        // The screen has to be set up before the scene is loaded, because the component reads it
        // once, at creation.
        engine::Screen::setSize(c.width, c.height);
        engine::Screen::setSafeArea(c.area);
        engine::Ref<engine::UIRect> rect;
        loadScene(1, [&](engine::Scene&) {
            GameObject& object = GameObject::create("Panel");
            rect = object.addComponent<engine::UIRect>();
            object.addComponent<SafeArea>();
            GameObject::create("NoRect").addComponent<SafeArea>(); // not a rectangle: left alone
        });
        EXPECT_LT(glm::distance(rect->anchorMin, c.anchorMin), 1e-6f) << c.width;
        EXPECT_LT(glm::distance(rect->anchorMax, c.anchorMax), 1e-6f) << c.width;

        engine::Screen::setSafeArea({0.0f, 0.0f, 10.0f, 10.0f}); // later changes are not followed
        runFrames(1);
        EXPECT_LT(glm::distance(rect->anchorMin, c.anchorMin), 1e-6f) << c.width;
    }
}

class BillboardTest : public GameWorld {};

TEST_F(BillboardTest, PointsAwayFromTheCamera) {
    engine::Ref<engine::Camera> camera;
    engine::Ref<Billboard> billboard;
    loadScene(1, [&](engine::Scene&) {
        camera = addMainCamera();
        billboard = GameObject::create("Label").addComponent<Billboard>();
    });
    struct Case {
        glm::vec3 camera, label, forward;
    };
    // The expected direction runs from the camera to the label at length 1: an offset of (3, 0, 4)
    // has length 5 and gives (0.6, 0, 0.8). In the last row the offset is zero and has no
    // direction, and the label must end up facing along +z.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 1.0f}},
        {{0.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 4.0f}, {0.6f, 0.0f, 0.8f}},
        {{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, -1.0f}, {0.0f, 0.0f, -1.0f}},
        {{2.0f, 2.0f, 2.0f}, {2.0f, 2.0f, 2.0f}, {0.0f, 0.0f, 1.0f}}, // on the camera: no turn
    };
    for (const Case& c : cases) {
        camera->transform().setPosition(c.camera);
        billboard->transform().setPosition(c.label);
        // Starts each case from a skewed rotation, so a billboard that did nothing would fail,
        // including in the last row, where the tilt must be cleared.
        billboard->transform().setEulerAngles({10.0f, 20.0f, 30.0f});
        runFrames(1);
        EXPECT_LT(glm::distance(billboard->transform().forward(), c.forward), 1e-5f)
            << c.label.x << ", " << c.label.y << ", " << c.label.z;
    }
    // The test never assigns the camera, so this shows that the billboard found the main camera
    // itself.
    EXPECT_EQ(billboard->Cam, camera);
}

class SlowmoTest : public GameWorld {};

TEST_F(SlowmoTest, SwitchesTheTimeScale) {
    engine::Ref<SlowmoToggler> toggler;
    loadScene(1,
              [&](engine::Scene&) { toggler = GameObject::create("Slowmo").addComponent<SlowmoToggler>(); });
    // Slow motion runs at a quarter of normal speed. Switching it off last also leaves the global
    // time scale at 1.
    toggler->Slowmo(true);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.25f);
    toggler->Slowmo(false);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

/// A bar of 200 that turns from red (empty) to green (full).
class HealthBarTest : public GameWorld {
protected:
    void SetUp() override {
        loadScene(1, [this](engine::Scene&) {
            GameObject::create("Data").addComponent<DataManager>();
            GameObject::create("Money").addComponent<MoneyManager>();
            auto& controller = GameObject::create("HealthBar").addComponent<HealthBarController>();
            GameObject& bar = GameObject::create("Bar", &controller.transform());
            controller.healthBar = bar.addComponent<engine::Slider>();
            controller.healthBarImg =
                GameObject::create("Fill", &bar.transform()).addComponent<engine::Image>();
            controller.healthLabel =
                GameObject::create("Value", &bar.transform()).addComponent<engine::Text>();
            controller.levelLabel =
                GameObject::create("Level", &bar.transform()).addComponent<engine::Text>();
            // Two colour keys and no alpha keys: the colour blends evenly from red to green and
            // stays opaque. A quarter full bar is therefore (0.75, 0.25, 0, 1).
            controller.healthBarColorGradient.setKeys(
                {{.color{1.0f, 0.0f, 0.0f}, .time = 0.0f}, {.color{0.0f, 1.0f, 0.0f}, .time = 1.0f}}, {});
            health = controller;
        });
    }

    bool barShown() const { return health->healthBar->gameObject().activeSelf(); }

    engine::Ref<HealthBarController> health;
};

TEST_F(HealthBarTest, ShowsTheValueAsAColouredFraction) {
    health->UpdateHealthUI(50.0f); // before InitHealthBar: nothing
    EXPECT_EQ(health->healthLabel->text, "");

    health->InitHealthBar(200.0f, 3);
    EXPECT_EQ(health->levelLabel->text, "Level 3");
    struct Case {
        float value;
        float fraction;
        const char* label;
    };
    // The maximum is 200, so 50 fills a quarter and anything above 200 stays at 1. The label shows
    // the value as given, not the limited one, and shortens thousands, as in "2.5k".
    const Case cases[] = {
        {50.0f, 0.25f, "50"}, {200.0f, 1.0f, "200"}, {400.0f, 1.0f, "400"}, {2500.0f, 1.0f, "2.5k"}};
    for (const Case& c : cases) {
        health->UpdateHealthUI(c.value);
        EXPECT_FLOAT_EQ(health->healthBar->value(), c.fraction) << c.value;
        EXPECT_EQ(health->healthBarImg->color, glm::vec4(1.0f - c.fraction, c.fraction, 0.0f, 1.0f))
            << c.value;
        EXPECT_EQ(health->healthLabel->text, c.label);
    }
    EXPECT_TRUE(barShown());
}

TEST_F(HealthBarTest, AnEmptyBarHidesHalfASecondLaterUnlessInitialisedAgain) {
    health->InitHealthBar(200.0f, 1);
    health->UpdateHealthUI(0.0005f);
    // 0.0005 of 200 is a tiny positive fraction, which would not compare equal to 0 here. The bar
    // must therefore be set to exactly zero once it counts as empty.
    EXPECT_FLOAT_EQ(health->healthBar->value(), 0.0f);
    EXPECT_FALSE(health->healthBarActive);
    // The active flag drops at once, but the bar stays visible for half a second: still there at
    // 0.4 and gone at 0.6. Hiding also clears `isInited`, so the bar needs `InitHealthBar` before
    // it is used again.
    runSeconds(0.4f);
    EXPECT_TRUE(barShown());
    runSeconds(0.2f);
    EXPECT_FALSE(barShown());
    EXPECT_FALSE(health->isInited);

    health->InitHealthBar(200.0f, 2);
    health->UpdateHealthUI(1.0f); // 0.005 of the bar: empty too
    runSeconds(0.3f);
    health->InitHealthBar(200.0f, 2); // cancels the pending hide
    // The pending hide was due 0.2 seconds into this wait. The bar is still visible at its end, so
    // the second `InitHealthBar` must have cancelled it.
    runSeconds(0.5f);
    EXPECT_TRUE(barShown());
    EXPECT_TRUE(health->isInited);

    // Switching the object off clears both flags at once, without the half second delay.
    health->gameObject().setActive(false);
    EXPECT_FALSE(health->isInited);
    EXPECT_FALSE(health->healthBarActive);
}

} // namespace
