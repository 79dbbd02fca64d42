#pragma once

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/core/MonoSingleton.h"

#include <cstdint>
#include <string>
#include <vector>

/// Holds the money balance while the game runs, adds income and formats amounts for display.
class MoneyManager : public MonoSingleton<MoneyManager> {
public:
    /// Step of `IncreaseMoneyMultiplier`.
    float moneyMultiplierStep = 0.2f;
    /// Factor applied to every amount added.
    float incomeMultiplier = 0.5f;
    /// Suffix per power of one thousand (position 0: none).
    std::vector<std::string> shortNotations{"", "k", "M", "B", "T", "Qa", "Qi", "Sx", "Sp", "Oc", "No", "Dc"};
    /// The money icon of the heads-up display.
    engine::Ref<engine::GameObject> cashImg;
    /// Plays the icon's pulse; taken from `cashImg` before the first frame.
    engine::Ref<engine::Animator> cashAnimator;
    /// Trigger parameter of `cashAnimator` ("Animate").
    std::int32_t HASH_CASH_ANIMATE = 0;

    float currentMoney() const { return currentMoney_; }
    float currentMoneyMultiplier() const { return currentMoneyMultiplier_; }
    /// True once the balance was loaded from the save (before that, `currentMoney` is not the balance).
    bool hasLoaded() const { return loaded_; }

    /// Adds `incomeMultiplier` × `amount` to the balance, shows it and pulses the icon.
    void AddMoney(float amount);
    /// Raises the multiplier by `moneyMultiplierStep` within [1, 10] and hands it to the data manager.
    void IncreaseMoneyMultiplier();
    /// True when `price` is at most the balance.
    bool HasBalance(float price) const { return price <= currentMoney_; }
    /// `target` with a suffix per power of one thousand: below 1000 in "N0" from 100 on, else in
    /// `lowDecimalFormat`; then "N1" with "k" and "N2" with the larger suffixes. Empty beyond the suffixes
    /// (and for values that are not finite).
    std::string FormatEveryThirdPower(float target, const std::string& lowDecimalFormat) const;

    void Init() override;
    /// Takes the icon's animator, then loads the balance.
    void start() override;

private:
    void LoadMergeConfig();
    void ShowMoney();

    float currentMoney_ = 0.0f;
    float currentMoneyMultiplier_ = 0.0f;
    bool loaded_ = false;
};
