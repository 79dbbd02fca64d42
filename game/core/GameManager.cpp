/*
 * Drives the day's state and shows the matching panel at each change. `StartGame` enters
 * `Started`, and the two endings are accepted only from there, so whichever comes first wins and
 * the other is ignored.
 */
#include "game/core/GameManager.h"

#include "engine/core/Scene.h"
#include "engine/storage/Preferences.h"
#include "game/core/SessionManager.h"
#include "game/presentation/MenuManager.h"

void GameManager::Init() {
    // `awake` below replaces the base creation step, so this runs on the first `instance()`
    // lookup.
    persistOnSceneLoad = false;
    MonoSingleton::Init();
}

void GameManager::awake() {
    if (deleteData) {
        engine::Preferences::deleteAll();
    }
}

void GameManager::start() {
    SessionManager::instance()->AdaptCameraForAndroid();
    SetupShop();
}

void GameManager::SetupShop() {
    // The levels manager brings in the day's first customer here (WalkNPCIn).
}

void GameManager::StartGame(bool nextCustomer) {
    // A repeated start is ignored, but the next customer passes through to show the panel again.
    if (gameState_ == GameState::Started && !nextCustomer) {
        return;
    }
    gameState_ = GameState::Started;
    MenuManager::instance()->TogglePanel(PanelType::GamePlay, true);
}

void GameManager::GameOver() {
    if (gameState_ == GameState::Started) {
        gameState_ = GameState::GameOver;
        MenuManager::instance()->TogglePanel(PanelType::GameOver, true);
    }
}

void GameManager::GameFinished() {
    if (gameState_ == GameState::Started) {
        gameState_ = GameState::GameFinished;
        MenuManager::instance()->TogglePanel(PanelType::GameFinished, true);
    }
}

void GameManager::PlayNextLevel() {
    // `gameState_` is left alone here; a newly created manager begins at `NotStarted`.
    engine::SceneManager::loadScene(mainSceneId);
}
