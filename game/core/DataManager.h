#pragma once

#include "game/core/MonoSingleton.h"

#include <filesystem>
#include <string>

/// Loads and writes the save file (the money balance, its multiplier and the experience).
///
/// The save is written when the application quits and, once loaded, when it pauses, resumes or loses
/// focus. A save file that cannot be read is set aside with a warning and the game goes on as for a
/// missing file.
class DataManager : public MonoSingleton<DataManager> {
public:
    /// Save file name without folder and extension.
    std::string fileName = "loc_gd_v2";
    /// Balance of a new save.
    float initialMoneyAmount = 7.5f;
    /// True when the preference "key_firstLaunch" was 0 or absent at creation.
    bool firstLaunch = false;
    /// True while a save is being written.
    bool isBusy = false;
    /// True once the save has been loaded or created; pause and focus saves wait for it.
    bool loaded = false;

    float currentMoneyMultiplier() const { return currentMoneyMultiplier_; }
    float currentGameExperience() const { return currentGameExperience_; }

    /// The save file: the data folder + "/" + `fileName` + ".dat".
    std::filesystem::path SaveFilePath() const;
    /// Loads the save, or creates a new one; returns the balance.
    float LoadDataAndGetCurrentMoney();
    /// Writes the save with the money manager's balance; `clearElements` has no effect.
    void Save(bool clearElements);
    float GetCurrentExperience() const { return currentGameExperience_; }
    /// Adds `exp` to the experience and returns the new value.
    float AddGameExperience(float exp);
    void UpdateMoneyMultiplier(float multiplier) { currentMoneyMultiplier_ = multiplier; }

    void Init() override;
    /// Reads "key_firstLaunch" (replaces the base creation step).
    void awake() override;
    void onApplicationPause(bool paused) override;
    void onApplicationFocus(bool focused) override;
    void onApplicationQuit() override;

private:
    float currentMoneyMultiplier_ = 0.0f;
    float currentGameExperience_ = 0.0f;
};
