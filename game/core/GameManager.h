#pragma once

#include "game/core/GameState.h"
#include "game/core/MonoSingleton.h"

/// Owns the game state, switches the heads-up panels with it, opens the shop at the start of a day and
/// reloads the main scene for the next day.
class GameManager : public MonoSingleton<GameManager> {
public:
    /// Build index of the scene that `PlayNextLevel` loads (the main scene).
    int mainSceneId = 1;
    /// Development switch: clear the whole preference store at creation.
    bool deleteData = false;

    GameState gameState() const { return gameState_; }

    /// Enters `Started` and shows the gameplay panel; while `Started`, shows it again only for the next
    /// customer.
    void StartGame(bool nextCustomer);
    /// From `Started` only: enters `GameOver` and shows the game-over panel.
    void GameOver();
    /// From `Started` only: enters `GameFinished` and shows the day-finished panel.
    void GameFinished();
    /// Loads the scene `mainSceneId`, replacing the current one.
    void PlayNextLevel();

    void Init() override;
    /// Clears the preference store when `deleteData` is on (replaces the base creation step).
    void awake() override;
    /// Fits the camera and brings in the day's first customer.
    void start() override;

private:
    void SetupShop();

    GameState gameState_ = GameState::NotStarted;
};
