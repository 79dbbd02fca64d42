#pragma once

#include "engine/core/Ref.h"
#include "engine/storage/Result.h"
#include "game/core/GameData.h"
#include "game/core/MonoSingleton.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {
class Commit;
class GameObject;
} // namespace engine

/// Loads and writes the save file (the money balance, its multiplier and the experience).
///
/// The save is written when the application quits, at the end of every day together with the stored
/// progress (`SaveWith`), and, once loaded, when it pauses, resumes or loses focus; each write also
/// replaces the save's backup (`engine::DataFile`). A save file that cannot be read (empty, not a save
/// record, or amounts that are not finite numbers of 0 or more) is set aside with a warning and the
/// backup read in its place; only when the backup is missing or bad too does the game go on as for a
/// missing file. A readable save is never replaced by a new
/// one, even when the preference store was lost. Until the money manager has loaded its balance, saves
/// keep the balance last loaded or written. A failed save is logged and shown to the player in a strip at
/// the top of the screen until a save succeeds.
class DataManager : public MonoSingleton<DataManager> {
public:
    /// The default of `fileName`.
    static constexpr std::string_view kDefaultFileName = "loc_gd_v2";
    /// Save file name without folder and extension.
    std::string fileName = std::string(kDefaultFileName);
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
    /// Writes the save in `commit`, so it lands together with the commit's other files (the end of a day:
    /// the stored progress and the money land at once). Returns false (and logs) when it fails.
    bool SaveWith(engine::Commit& commit);
    /// The reason the last save failed, empty after a save that succeeded. Class-wide, so the application
    /// can report it after the run.
    static const std::string& saveError() { return saveError_; }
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
    /// The record to save now: the money manager's balance once it has loaded, else the last known one.
    GameData Record() const;
    void ReportSave(const engine::Status& written);
    /// Shows `reason` in the error strip (built on first use); an empty reason hides it.
    void ShowSaveError(const std::string& reason);

    static inline std::string saveError_;
    engine::Ref<engine::GameObject> errorNotice_;
    float money_ = 0.0f;
    float currentMoneyMultiplier_ = 0.0f;
    float currentGameExperience_ = 0.0f;
};
