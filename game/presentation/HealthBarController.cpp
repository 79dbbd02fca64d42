/*
 * Drives a bar through show, update and delayed hide. `InitHealthBar` must come first, as updates
 * are ignored until it sets both flags, and again after the bar has emptied or the component was
 * disabled.
 */
#include "game/presentation/HealthBarController.h"

#include "engine/core/GameObject.h"
#include "game/core/MoneyManager.h"

#include <algorithm>
#include <fmt/format.h>

namespace {

constexpr float kHideDelay = 0.5f;

} // namespace

void HealthBarController::InitHealthBar(float _maxHealth, int level) {
    // A hide still pending from an earlier use would otherwise switch off the newly shown bar.
    cancelInvoke("DeactivateHealthBar");
    isInited = true;
    healthBarActive = true;
    maxHealth = _maxHealth;
    if (healthBar) {
        healthBar->gameObject().setActive(true);
    }
    if (levelLabel) {
        levelLabel->text = fmt::format("Level {0}", level);
    }
}

void HealthBarController::UpdateHealthUI(float currentHealth) {
    if (!isInited || !healthBarActive) {
        return;
    }
    if (!moneyManager) {
        moneyManager = MoneyManager::instance();
    }
    if (healthLabel && moneyManager) {
        healthLabel->text = moneyManager->FormatEveryThirdPower(currentHealth, "N0");
    }
    // A value of 30 out of 120 gives 0.25. Values up to 0.001 skip the division and count as
    // empty.
    const float f = currentHealth <= 0.001f ? 0.0f : std::clamp(currentHealth / maxHealth, 0.0f, 1.0f);
    if (healthBar) {
        healthBar->setValue(f);
    }
    if (healthBarImg) {
        healthBarImg->color = healthBarColorGradient.evaluate(f);
    }
    if (f <= 0.01f) {
        // Cleared at once so later updates are ignored and the hide is scheduled only once.
        healthBarActive = false;
        invoke(
            "DeactivateHealthBar", [this] { DeactivateHealthBar(); }, kHideDelay);
    }
}

void HealthBarController::DeactivateHealthBar() {
    isInited = false;
    if (healthBar) {
        healthBar->gameObject().setActive(false);
    }
}

void HealthBarController::onDisable() {
    isInited = false;
    healthBarActive = false;
}
