#include "game/core/DataManager.h"

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Document.h"
#include "engine/storage/Preferences.h"
#include "engine/storage/SetAside.h"
#include "game/core/GameData.h"
#include "game/core/MoneyManager.h"

#include <fmt/format.h>
#include <optional>
#include <system_error>

namespace {

constexpr std::string_view kFirstLaunchKey = "key_firstLaunch";

/// The record in the save file, or nothing when the file cannot be read as one (it is then set aside).
std::optional<GameData> readSave(const std::filesystem::path& file) {
    const auto document =
        engine::loadDocumentOrSetAside(file, GameData::kDocumentType, GameData::kDocumentVersion);
    if (!document) {
        return std::nullopt;
    }
    auto data = GameData::FromDocument(*document);
    if (!data) {
        engine::reportAndSetAside(file, fmt::format("{}: {}", file.string(), data.error()));
        return std::nullopt;
    }
    return data.value();
}

} // namespace

void DataManager::Init() {
    persistOnSceneLoad = true;
    MonoSingleton::Init();
}

void DataManager::awake() {
    firstLaunch = engine::Preferences::getInt(kFirstLaunchKey, 0) == 0;
}

std::filesystem::path DataManager::SaveFilePath() const {
    return engine::DataFolder::file(fileName + ".dat");
}

float DataManager::LoadDataAndGetCurrentMoney() {
    const std::filesystem::path file = SaveFilePath();
    std::error_code error;
    if (!firstLaunch && std::filesystem::exists(file, error)) {
        const auto size = std::filesystem::file_size(file, error);
        if (!error && size == 0) {
            return 0.0f;
        }
        if (const auto data = readSave(file)) {
            currentMoneyMultiplier_ = data->moneyMultiplier;
            loaded = true;
            currentGameExperience_ = data->currentGameExperience;
            return data->money;
        }
    }
    firstLaunch = false;
    engine::Preferences::setInt(kFirstLaunchKey, 1);
    currentMoneyMultiplier_ = 1.0f;
    currentGameExperience_ = 0.0f;
    Save(false);
    loaded = true;
    return initialMoneyAmount;
}

void DataManager::Save(bool) {
    if (isBusy) {
        return;
    }
    isBusy = true;
    const MoneyManager* money = MoneyManager::instance();
    const GameData data{money ? money->currentMoney() : 0.0f, currentMoneyMultiplier_,
                        currentGameExperience_};
    if (const auto written = engine::saveDocument(SaveFilePath(), data.ToDocument()); !written) {
        engine::Log::error(fmt::format("The save could not be written: {}", written.error()));
    }
    isBusy = false;
}

float DataManager::AddGameExperience(float exp) {
    currentGameExperience_ += exp;
    return currentGameExperience_;
}

void DataManager::onApplicationPause(bool) {
    if (loaded) {
        Save(false);
    }
}

void DataManager::onApplicationFocus(bool focused) {
    if (!focused && loaded) {
        Save(false);
    }
}

void DataManager::onApplicationQuit() {
    Save(false);
}
