/*
 * Polls every frame in two stages: the first update stores the opening balance, and the first one
 * that finds the finished panel active in the hierarchy writes the results, once. The component
 * must therefore sit on an object that is active from the start of the day, not on the card
 * itself.
 */
#include "content/interface/DayResults.h"

#include "engine/core/GameObject.h"
#include "game/core/MoneyManager.h"
#include "game/levels/LevelController.h"
#include "game/levels/LevelsManager.h"
#include "game/presentation/MenuManager.h"

#include <fmt/format.h>

namespace content {

void DayResults::update() {
    // The first frame: the money manager has loaded the balance the day starts with.
    if (!startMoney_) {
        startMoney_ = MoneyManager::instance()->currentMoney();
    }
    const MenuManager& menu = *MenuManager::instance();
    if (filled_ || !menu.gameFinishedPanel || !menu.gameFinishedPanel->activeInHierarchy()) {
        return;
    }
    filled_ = true;
    const LevelsManager& levels = *LevelsManager::instance();
    const LevelController* level =
        levels.currentLevelModel ? levels.currentLevelModel->levelController.get() : nullptr;
    int served = 0;
    for (const PetGroomRequests& pet : levels.currentGroomRequests) {
        for (const auto& request : pet.groomRequestModels) {
            served += request && request->isCompleted ? 1 : 0;
        }
    }
    // Earnings are a difference of balances: opening at 120 and closing at 185 shows 65. Without a
    // level the score is 0.
    MenuManager::instance()->UpdateFinalResults(level ? level->GetGroomingScore() : 0.0f,
                                                MoneyManager::instance()->currentMoney() - *startMoney_);
    if (titleLabel) {
        // The day's number has already moved on to the next day.
        titleLabel->text = fmt::format("DAY {} COMPLETE", levels.currentLevel() - 1);
    }
    if (customersLabel) {
        customersLabel->text = fmt::format("{}", served);
    }
}

} // namespace content
