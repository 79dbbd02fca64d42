#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/services/Analytics.h"
#include "engine/services/SocialSdk.h"
#include "engine/storage/DataFolder.h"
#include "engine/ui/Slider.h"
#include "game/core/MonoSingletonRegistry.h"
#include "game/core/SessionManager.h"
#include "game/presentation/MenuManager.h"
#include "support/TestWorld.h"

#include <algorithm>
#include <functional>
#include <string>

/// A test world for game code: a temporary data folder, analytics that record into it, social SDK
/// identifiers, the default screen, and the managers' class-wide values fresh, as at the start of a process
/// of the game.
class GameWorld : public plumo::test::TestWorld {
protected:
    using SceneBuilder = std::function<void(engine::Scene&)>;

    explicit GameWorld(float frameStep = 1.0f / 60.0f) : TestWorld(frameStep) {
        engine::DataFolder::set(data.path());
        engine::Screen::reset();
        engine::Analytics::initialize();
        engine::SocialSdk::configure({"731904512866420", "9f3c2a7be41d08c65a9e7f1b2d4c6e80"});
        MonoSingletonRegistry::resetAll();
    }
    ~GameWorld() override {
        engine::SocialSdk::shutdown();
        engine::Analytics::shutdown();
        engine::DataFolder::set({});
    }

    /// Registers `builder` as scene `index`.
    static void registerScene(int index, SceneBuilder builder) {
        engine::SceneManager::registerScene(index, "Scene " + std::to_string(index), std::move(builder));
    }
    /// Registers `builder` as scene `index` and runs the frame that loads it (components start there).
    void loadScene(int index, SceneBuilder builder) {
        registerScene(index, std::move(builder));
        engine::SceneManager::loadScene(index);
        runFrames(1);
    }
    /// Runs `mainScene` as scene 1. The first time, the game starts as the application does: the bootstrap
    /// scene (index 0) holds a session manager, which loads the main scene after its delay; later calls
    /// reload the main scene, as the next-day button does. Returns in the frame the main scene started.
    void loadMainScene(SceneBuilder mainScene) {
        registerScene(1, std::move(mainScene));
        if (booted_) {
            engine::SceneManager::loadScene(1);
            runFrames(1);
            return;
        }
        booted_ = true;
        loadScene(
            0, [](engine::Scene&) { engine::GameObject::create("Session").addComponent<SessionManager>(); });
        for (int frame = 0; frame < 600 && engine::SceneManager::activeScene().buildIndex() != 1; ++frame) {
            runFrames(1);
        }
        ASSERT_EQ(engine::SceneManager::activeScene().buildIndex(), 1);
    }

    /// A main camera (tagged "MainCamera").
    static engine::Camera& addMainCamera() {
        engine::GameObject& object = engine::GameObject::create("Main Camera");
        object.setTag("MainCamera");
        return object.addComponent<engine::Camera>();
    }

    /// A menu manager with an object for each of its scene references, all shown.
    static MenuManager& addMenu() {
        MenuManager& menu = engine::GameObject::create("Menu").addComponent<MenuManager>();
        engine::Transform* root = &menu.transform();
        auto object = [root](const char* name) -> engine::GameObject& {
            return engine::GameObject::create(name, root);
        };
        menu.menuPanel = object("menuPanel");
        menu.gamePlayPanel = object("gamePlayPanel");
        menu.gameOverPanel = object("gameOverPanel");
        menu.gameFinishedPanel = object("gameFinishedPanel");
        menu.shopUIHolder = object("shopUIHolder");
        menu.speakBubbleHolder = object("speakBubbleHolder");
        menu.bubbleGoalImage = object("bubbleGoalImage").addComponent<engine::Image>();
        menu.tapToStartButton = object("tapToStartButton");
        menu.moneyLabel = object("moneyLabel").addComponent<engine::Text>();
        menu.moneyLabelOnShoop = object("moneyLabelOnShoop").addComponent<engine::Text>();
        menu.coinIcon = object("coinIcon").addComponent<engine::Image>();
        menu.highscoreHolder = object("highscoreHolder");
        menu.progressSlider = object("progressSlider").addComponent<engine::Slider>();
        menu.topSliderCircle = object("topSliderCircle");
        menu.coinCollectTr = object("coinCollectTr").transform();
        menu.phaseDoneButton = object("phaseDoneButton").addComponent<engine::Button>();
        menu.transitionOverlayPanel = object("transitionOverlayPanel");
        menu.tutorialHolder = object("tutorialHolder");
        menu.groomingGoalImage = object("groomingGoalImage").addComponent<engine::Image>();
        menu.groomingGoalHolder = object("groomingGoalHolder");
        menu.groomingStagesHolder = object("groomingStagesHolder");
        menu.groomingProgressHolder = object("groomingProgressHolder");
        menu.groomingChairRotateButtonsHolder = object("groomingChairRotateButtonsHolder");
        menu.emojiExpressionHolder = object("emojiExpressionHolder");
        menu.emojiExpressionImg = object("emojiExpressionImg").addComponent<engine::Image>();
        menu.earnedMoneyLabel = object("earnedMoneyLabel").addComponent<engine::Text>();
        menu.finalScoreLabel = object("finalScoreLabel").addComponent<engine::Text>();
        return menu;
    }

    /// True when nothing was logged as a warning or an error.
    bool quiet() const {
        return std::none_of(log.entries().begin(), log.entries().end(),
                            [](const engine::LogEntry& e) { return e.level != engine::LogLevel::Info; });
    }

    plumo::test::TempDir data;

private:
    bool booted_ = false;
};
