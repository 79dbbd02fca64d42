/*
 * Loads the money, multiplier and experience at start and writes them back, either alone or inside
 * a larger commit. Both ways of saving take their values from `Record`, refuse a record that fails
 * `IsValid`, and hand the outcome to `ReportSave`, which logs a failure and switches the on-screen
 * strip. The multiplier and experience live here, while `money_` only stands in for the money
 * manager's balance until that has loaded. A save file's name has to be defined before the data
 * folder is first used, so the default name is defined during static initialisation.
 */
#include "game/core/DataManager.h"

#include "engine/core/Find.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/storage/Commit.h"
#include "engine/storage/DataFile.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Document.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "game/core/MoneyManager.h"

#include <fmt/format.h>
#include <optional>

namespace {

constexpr std::string_view kFirstLaunchKey = "key_firstLaunch";

/// Makes the save files named `name` known to the data folder, so that a damaged one is never read or
/// committed and its backup stands in for it.
void defineSaveFile(const std::string& name) {
    // The check is the same `FromBytes` that `readSave` uses, so both agree on which files count
    // as damaged.
    engine::DataFile::define(
        name, {GameData::kLimits.maxBytes, [](std::span<const std::uint8_t> bytes, const std::string& label) {
                   const auto data = GameData::FromBytes(bytes, label);
                   return data ? engine::Status() : engine::Status::failure(data.kind(), data.error());
               }});
}

/// Known before anything touches the data folder, whose first use completes interrupted commits.
[[maybe_unused]] const bool kDefaultSaveFileDefined =
    (defineSaveFile(std::string(DataManager::kDefaultFileName) + ".dat"), true);

/// The record in the save file or, when that is damaged or missing, its backup; nothing when neither
/// holds one (a damaged file is set aside).
std::optional<GameData> readSave(const std::filesystem::path& file) {
    const auto bytes = engine::DataFile::read(file);
    if (!bytes) {
        return std::nullopt;
    }
    // The bytes are parsed again because the check passes back only a status, not the record; a
    // failure here counts as no save.
    auto data = GameData::FromBytes(bytes.value(), file.string());
    return data ? std::optional(data.value()) : std::nullopt;
}

} // namespace

// Since `awake` replaces the base step, this runs at the first `instance()` lookup, so a different
// `fileName` must be set before then to be defined here.
void DataManager::Init() {
    persistOnSceneLoad = true;
    defineSaveFile(fileName + ".dat");
    MonoSingleton::Init();
}

// Only reads the key; `LoadDataAndGetCurrentMoney` stores the 1 that ends the first launch.
void DataManager::awake() {
    firstLaunch = engine::Preferences::getInt(kFirstLaunchKey, 0) == 0;
}

std::filesystem::path DataManager::SaveFilePath() const {
    return engine::DataFolder::file(fileName + ".dat");
}

float DataManager::LoadDataAndGetCurrentMoney() {
    // A save is read even on a "first launch": that only means the preference store was lost, and the
    // save must not be replaced by a new one.
    if (const auto data = readSave(SaveFilePath())) {
        if (firstLaunch) {
            engine::Log::info("No preferences were found next to the save; the save is kept.");
            firstLaunch = false;
            engine::Preferences::setInt(kFirstLaunchKey, 1);
        }
        money_ = data->money;
        currentMoneyMultiplier_ = data->moneyMultiplier;
        loaded = true;
        currentGameExperience_ = data->currentGameExperience;
        return data->money;
    }
    firstLaunch = false;
    engine::Preferences::setInt(kFirstLaunchKey, 1);
    // A new save holds the balance the game starts with, so a crash before the next save loses nothing.
    money_ = initialMoneyAmount;
    currentMoneyMultiplier_ = 1.0f;
    currentGameExperience_ = 0.0f;
    // `Record` reads the fields set just above, so they must come first: until the money manager
    // has loaded, a new save holds `initialMoneyAmount` (7.5 by default), multiplier 1 and
    // experience 0.
    Save(false);
    loaded = true;
    return initialMoneyAmount;
}

GameData DataManager::Record() const {
    // Searched for directly because `instance()` would create a temporary manager when there is
    // none. Before `hasLoaded`, its balance is still the initial 0 and must not replace the known
    // one.
    const auto* money = engine::findObjectOfType<MoneyManager>();
    return {money && money->hasLoaded() ? money->currentMoney() : money_, currentMoneyMultiplier_,
            currentGameExperience_};
}

void DataManager::ReportSave(const engine::Status& written) {
    if (written) {
        saveError_.clear();
    } else {
        saveError_ = written.error();
        engine::Log::error(fmt::format("The save could not be written: {}", saveError_));
    }
    // Called after a success too: the reason is then empty, which hides a strip left from an
    // earlier failure.
    ShowSaveError(saveError_);
}

void DataManager::ShowSaveError(const std::string& reason) {
    if (!errorNotice_) {
        // As long as no save has failed, no notice objects are built.
        if (reason.empty()) {
            return;
        }
        engine::GameObject& notice = engine::GameObject::create("Save error", &transform());
        notice.addComponent<engine::Canvas>().sortingOrder = 1000;
        engine::GameObject& strip = engine::GameObject::create("Strip", &notice.transform());
        auto& rect = strip.addComponent<engine::UIRect>();
        rect.anchorMin = {0.0f, 0.0f};
        rect.anchorMax = {1.0f, 0.1f};
        auto& background = strip.addComponent<engine::Image>();
        background.color = {0.55f, 0.05f, 0.05f, 0.9f};
        background.raycastTarget = false;
        // The anchors are fractions of the strip: the title takes 0.5 to 0.95 of its height and
        // the reason 0.05 to 0.5, so the two lines meet without overlapping.
        auto line = [&strip](const char* name, float bottom, float top, float size) -> engine::Text& {
            engine::GameObject& object = engine::GameObject::create(name, &strip.transform());
            auto& area = object.addComponent<engine::UIRect>();
            area.anchorMin = {0.02f, bottom};
            area.anchorMax = {0.98f, top};
            auto& text = object.addComponent<engine::Text>();
            text.fontSize = size;
            text.color = glm::vec4(1.0f);
            text.raycastTarget = false;
            return text;
        };
        line("Title", 0.5f, 0.95f, 44.0f).text = "Your progress could not be saved.";
        line("Reason", 0.05f, 0.5f, 28.0f);
        errorNotice_ = notice;
    }
    errorNotice_->setActive(!reason.empty());
    // Found by the names given at creation; renaming "Strip" or "Reason" in one place only would
    // leave the old text showing without an error.
    if (engine::Transform* strip = errorNotice_->transform().find("Strip")) {
        if (engine::Transform* line = strip->find("Reason")) {
            line->gameObject().getComponent<engine::Text>()->text = reason;
        }
    }
}

void DataManager::Save(bool) {
    // A call that arrives during a save is dropped, not queued.
    if (isBusy) {
        return;
    }
    isBusy = true;
    const GameData data = Record();
    // An invalid record, such as one with a NaN or negative balance, never reaches the file, so
    // the save already there stays.
    if (!data.IsValid()) {
        ReportSave(
            engine::Status::failure(engine::StorageError::WriteFailed,
                                    fmt::format("the balance {} is not an amount to keep", data.money)));
    } else {
        auto bytes = engine::encodeDocument(data.ToDocument());
        ReportSave(bytes ? engine::DataFile::write(SaveFilePath(), bytes.value())
                         : engine::Status::failure(bytes.kind(), bytes.error()));
        money_ = data.money;
    }
    isBusy = false;
}

// Applies the commit itself, so the caller must have added its other files beforehand. If the
// record is invalid or cannot be encoded, `apply` is not called and the failure is reported like
// that of a plain save.
bool DataManager::SaveWith(engine::Commit& commit) {
    const GameData data = Record();
    auto bytes = data.IsValid() ? engine::encodeDocument(data.ToDocument())
                                : engine::Result<engine::Bytes>::failure(
                                      engine::StorageError::WriteFailed,
                                      fmt::format("the balance {} is not an amount to keep", data.money));
    if (bytes) {
        commit.replace(SaveFilePath().filename().string(), std::move(bytes.value()));
    }
    const engine::Status written =
        bytes ? commit.apply() : engine::Status::failure(bytes.kind(), bytes.error());
    ReportSave(written);
    // A failed commit leaves `money_` at the last known balance.
    if (written) {
        money_ = data.money;
    }
    return written.ok();
}

// `exp` must keep the sum finite and at least 0, because `IsValid` otherwise refuses the whole
// record, money included.
float DataManager::AddGameExperience(float exp) {
    currentGameExperience_ += exp;
    return currentGameExperience_;
}

void DataManager::onApplicationPause(bool) {
    // Before loading, the fields are still 0, which is a valid record and would overwrite the real
    // save.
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
