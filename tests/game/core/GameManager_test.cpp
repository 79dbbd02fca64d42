/*
 * Drives the game's states through short sequences of calls and checks the resulting state
 * together with the panel that the last call shows. Each table row begins with a reload of the
 * main scene, which brings a new game manager and menu, so both are looked up again through their
 * singletons after it.
 */
#include "GameWorld.h"
#include "engine/storage/Preferences.h"
#include "game/core/GameManager.h"

#include <gtest/gtest.h>
#include <vector>

using engine::GameObject;

namespace {

// Names the calls as values, so that a table row can list a sequence of them.
enum class Call { StartForMenu, StartForCustomer, GameOver, GameFinished };

class GameManagerTest : public GameWorld {
protected:
    void SetUp() override {
        // The builder reads `deleteData` through `this` each time it runs, so a test can change
        // the field and have it take effect at the next reload.
        loadMainScene([this](engine::Scene&) {
            addMainCamera();
            addMenu();
            GameObject::create("Game").addComponent<GameManager>().deleteData = deleteData;
        });
    }

    static void call(Call c) {
        GameManager* game = GameManager::instance();
        switch (c) {
        case Call::StartForMenu:
            game->StartGame(false);
            break;
        case Call::StartForCustomer:
            game->StartGame(true);
            break;
        case Call::GameOver:
            game->GameOver();
            break;
        case Call::GameFinished:
            game->GameFinished();
            break;
        }
    }

    /// Reloads the main scene, as the next-day button does.
    void nextDay() {
        MenuManager::instance()->NextLevel();
        runFrames(1);
    }

    bool deleteData = false;
};

TEST_F(GameManagerTest, StateChangesShowTheirPanels) {
    struct Case {
        std::vector<Call> before;
        Call last;
        GameState state;
        // A pointer to the member, not to a panel, because every reload builds another menu.
        engine::Ref<GameObject> MenuManager::*shown; // null: the last call shows nothing
    };
    // Ending the game has no effect before it starts, and finishing twice shows nothing the second
    // time. Once started, a start for the menu shows nothing, while a start for a customer shows
    // the gameplay panel again. A game that is over can be started anew.
    const Case cases[] = {
        {{}, Call::GameFinished, GameState::NotStarted, nullptr},
        {{}, Call::GameOver, GameState::NotStarted, nullptr},
        {{}, Call::StartForMenu, GameState::Started, &MenuManager::gamePlayPanel},
        {{Call::StartForCustomer}, Call::StartForMenu, GameState::Started, nullptr},
        {{Call::StartForMenu}, Call::StartForCustomer, GameState::Started, &MenuManager::gamePlayPanel},
        {{Call::StartForMenu}, Call::GameFinished, GameState::GameFinished, &MenuManager::gameFinishedPanel},
        {{Call::StartForMenu, Call::GameFinished}, Call::GameFinished, GameState::GameFinished, nullptr},
        {{Call::StartForMenu}, Call::GameOver, GameState::GameOver, &MenuManager::gameOverPanel},
        {{Call::StartForMenu, Call::GameOver},
         Call::StartForMenu,
         GameState::Started,
         &MenuManager::gamePlayPanel},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        nextDay();
        ASSERT_EQ(GameManager::instance()->gameState(), GameState::NotStarted) << "each day starts anew";
        for (Call before : c.before) {
            call(before);
        }
        MenuManager& menu = *MenuManager::instance();
        const auto panels = {&MenuManager::menuPanel, &MenuManager::gamePlayPanel,
                             &MenuManager::gameOverPanel, &MenuManager::gameFinishedPanel,
                             &MenuManager::shopUIHolder};
        // Hidden just before the last call, so a panel found active was shown by that call and not
        // by the scene setup or an earlier call.
        for (auto panel : panels) {
            (menu.*panel)->setActive(false);
        }
        call(c.last);
        EXPECT_EQ(GameManager::instance()->gameState(), c.state) << "case " << i;
        for (auto panel : panels) {
            // When `shown` is null the comparison is false for each panel, so all of them must
            // still be hidden.
            EXPECT_EQ((menu.*panel)->activeSelf(), panel == c.shown)
                << "case " << i << ", " << (menu.*panel)->name();
        }
    }
    EXPECT_TRUE(quiet());
}

TEST_F(GameManagerTest, GameplayPanelBringsTheGroomingHud) {
    MenuManager& menu = *MenuManager::instance();
    // The menu is built with its objects shown, so without this the check on the holder would pass
    // even if StartGame did nothing.
    menu.groomingStagesHolder->setActive(false);
    GameManager::instance()->StartGame(false);
    EXPECT_TRUE(menu.groomingStagesHolder->activeSelf());
    EXPECT_TRUE(menu.phaseDoneButton->gameObject().activeSelf());
}

TEST_F(GameManagerTest, DevelopmentSwitchClearsThePreferencesAtCreation) {
    // The round with false comes first and proves that a reload alone keeps the key.
    for (const bool clear : {false, true}) {
        engine::Preferences::setInt("key_game_lvl", 4);
        deleteData = clear;
        nextDay();
        EXPECT_EQ(engine::Preferences::hasKey("key_game_lvl"), !clear);
    }
}

} // namespace
