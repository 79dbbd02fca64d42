/*
 * Keeps the running balance in memory and turns amounts into short texts. `start` must run first,
 * as it fetches the balance and multiplier from the data manager; after that, `AddMoney` changes
 * the balance and refreshes the display.
 */
#include "game/core/MoneyManager.h"

#include "engine/anim/AnimatorHash.h"
#include "game/core/DataManager.h"
#include "game/core/NumberFormat.h"
#include "game/presentation/MenuManager.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

void MoneyManager::Init() {
    persistOnSceneLoad = false;
    MonoSingleton::Init();
}

void MoneyManager::start() {
    cashAnimator = cashImg ? cashImg->getComponent<engine::Animator>() : nullptr;
    HASH_CASH_ANIMATE = engine::animatorHash("Animate");
    LoadMergeConfig();
}

void MoneyManager::LoadMergeConfig() {
    DataManager* data = DataManager::instance();
    currentMoney_ = data->LoadDataAndGetCurrentMoney();
    loaded_ = true;
    ShowMoney();
    currentMoneyMultiplier_ = data->currentMoneyMultiplier();
}

void MoneyManager::AddMoney(float amount) {
    // With the default factor 0.5, an amount of 100 adds 50. `currentMoneyMultiplier_` takes no
    // part in this.
    currentMoney_ += incomeMultiplier * amount;
    ShowMoney();
    if (cashAnimator) {
        cashAnimator->setTrigger(HASH_CASH_ANIMATE);
    }
}

void MoneyManager::ShowMoney() {
    MenuManager::instance()->UpdateMoneyUI(FormatEveryThirdPower(currentMoney_, "N0"));
}

void MoneyManager::IncreaseMoneyMultiplier() {
    // The clamp also lifts low values: 0 + 0.2 becomes 1, and 9.9 + 0.2 becomes 10.
    currentMoneyMultiplier_ = std::clamp(currentMoneyMultiplier_ + moneyMultiplierStep, 1.0f, 10.0f);
    DataManager::instance()->UpdateMoneyMultiplier(currentMoneyMultiplier_);
}

std::string MoneyManager::FormatEveryThirdPower(float target, const std::string& lowDecimalFormat) const {
    if (!std::isfinite(target)) {
        return "";
    }
    // Negative amounts also end here, so they get no suffix whatever their size.
    if (target < 1000.0f) {
        return NumberFormat::Format(target, target >= 100.0f ? "N0" : lowDecimalFormat);
    }
    // Whole-number rounding with halves to the even neighbour (the default rounding mode).
    float value = target / 1000.0f;
    size_t tier = 1;
    // Testing the rounded value moves 999,600 up a tier: 999.6 rounds to 1000, so it shows as
    // "1.00M", not "999.6k". 2,500,000 goes 2500, then 2.5, giving "2.50M".
    while (std::nearbyint(value) >= 1000.0f && tier < shortNotations.size()) {
        value /= 1000.0f;
        ++tier;
    }
    if (tier >= shortNotations.size()) {
        return "";
    }
    return fmt::format("{0}{1}", NumberFormat::Format(value, tier == 1 ? "N1" : "N2"), shortNotations[tier]);
}
