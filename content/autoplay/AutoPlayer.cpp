#include "content/autoplay/AutoPlayer.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIRect.h"
#include "game/actors/PetController.h"
#include "game/actors/PetsManager.h"
#include "game/core/GameManager.h"
#include "game/core/MoneyManager.h"
#include "game/levels/LevelController.h"
#include "game/levels/LevelsManager.h"
#include "game/presentation/CameraController.h"
#include "game/presentation/MenuManager.h"
#include "game/tools/GroomingElementAnimator.h"
#include "game/tools/GroomingElementController.h"

#include <algorithm>
#include <fmt/format.h>

namespace content {
namespace {

/// Days the autoplayers of this process finished (each day's scene has its own player).
int daysPlayed = 0;

bool shown(const engine::GameObject* object) {
    return object && object->activeInHierarchy();
}

/// Screen position of the current pet's chest (of the pet itself without a skeleton), or none while no
/// pet is in view.
std::optional<glm::vec2> petOnScreen() {
    const auto& pet = PetsManager::instance()->currentPetModel;
    const engine::Camera* camera = engine::Camera::main();
    if (!pet || !pet->petController || !pet->petController->washingModel || !camera) {
        return std::nullopt;
    }
    const engine::Transform* chest = pet->petController->washingModel->transform().findInHierarchy("Chest");
    const glm::vec3 point =
        camera->worldToScreenPoint(chest ? chest->position() : pet->petController->transform().position());
    if (point.z <= 0.0f) {
        return std::nullopt;
    }
    return glm::vec2(point);
}

} // namespace

void AutoPlayer::update() {
    if (finished_) {
        // The last day's card stays up a moment before the game quits.
        if (engine::Time::time() >= cardUntil_) {
            engine::Application::current()->quit();
        }
        return;
    }
    if (tapped_) {
        tapped_ = false;
        release();
        return;
    }
    LevelsManager& levels = *LevelsManager::instance();
    MenuManager& menu = *MenuManager::instance();
    if (levels.finishedCurrentLevel && shown(menu.gameFinishedPanel.get())) {
        if (!reported_) {
            release();
            finishDay();
        } else if (!nextDayTapped_ && engine::Time::time() >= cardUntil_) {
            const engine::Transform* card = menu.gameFinishedPanel->transform().find("Card");
            const engine::Transform* next = card ? card->find("Next day") : nullptr;
            if (next) {
                nextDayTapped_ = true;
                tap(next->gameObject());
            }
        }
        return;
    }
    if (shown(menu.tapToStartButton.get())) {
        // A player reads the request first, from when its bubble is up.
        if (!shown(menu.speakBubbleHolder.get())) {
            requestShownAt_.reset();
        } else if (!requestShownAt_) {
            requestShownAt_ = engine::Time::time();
        } else if (engine::Time::time() - *requestShownAt_ >= readSeconds) {
            requestShownAt_.reset();
            tap(*menu.tapToStartButton);
        }
        return;
    }
    requestShownAt_.reset();
    const LevelController* level =
        levels.currentLevelModel ? levels.currentLevelModel->levelController.get() : nullptr;
    // A player waits for the view to settle on the pet before working on it.
    const bool grooming = !levels.isInShopScene && level && !level->isSwitchingGroomingStep &&
                          !CameraController::instance()->isCameraTransitioning &&
                          GameManager::instance()->gameState() == GameState::Started;
    if (!grooming) {
        release();
        return;
    }
    // A player works on a moment after the step's target is reached, then presses the button.
    if (!stepDone() || !menu.phaseDoneButton || !shown(&menu.phaseDoneButton->gameObject())) {
        stepDoneAt_.reset();
    } else if (!stepDoneAt_) {
        stepDoneAt_ = engine::Time::time();
    } else if (engine::Time::time() - *stepDoneAt_ >= finishSeconds) {
        if (held_) {
            release(); // the finger lifts off the pet, then taps the button
        } else {
            stepDoneAt_.reset();
            tap(menu.phaseDoneButton->gameObject());
        }
        return;
    }
    dragOverPet();
}

void AutoPlayer::tap(const engine::GameObject& button) {
    // A press needs the pointer up first, so with something held this call only lets go, and the
    // caller has to call again to press.
    if (held_) {
        release();
        return;
    }
    if (const auto* rect = button.getComponent<engine::UIRect>()) {
        const engine::Rect area = rect->screenRect();
        const glm::vec2 centre = area.min() + area.size() * 0.5f;
        engine::Input::pointerDown(centre);
        held_ = centre;
        tapped_ = true;
    }
}

void AutoPlayer::dragOverPet() {
    const GroomingElementController* tools = GroomingElementController::instance();
    if (!tools->currentGroomingElement || !shown(tools->currentGroomingElement->obj.get())) {
        release();
        return;
    }
    if (!held_) {
        const auto pet = petOnScreen();
        if (!pet) {
            return;
        }
        engine::Input::pointerDown(*pet);
        held_ = *pet;
        dragOrigin_ = *pet;
        dragStart_ = engine::Time::time();
        return;
    }
    // Out to one side, over to the other and back to the middle; then the same a row further on, the rows
    // running down from above the chest to below it and back up.
    const float one = std::max(dragSeconds, 1e-3f);
    const float elapsed = engine::Time::time() - dragStart_;
    const int pass = static_cast<int>(elapsed / (4.0f * one));
    const float phase = elapsed - static_cast<float>(pass) * 4.0f * one;
    const float across = phase < one ? phase : phase < 3.0f * one ? 2.0f * one - phase : phase - 4.0f * one;
    const int rows = std::max(dragRows, 1);
    const int turn = rows > 1 ? pass % (2 * rows - 2) : 0;
    const int row = turn < rows ? turn : 2 * rows - 2 - turn;
    held_ = dragOrigin_ +
            glm::vec2(across * dragSpeed,
                      (static_cast<float>(rows - 1) * 0.5f - static_cast<float>(row)) * dragRowPixels);
    engine::Input::pointerMove(*held_);
}

// Does nothing when no pointer is held, so `update` can call it every frame while idle.
void AutoPlayer::release() {
    if (held_) {
        engine::Input::pointerUp(*held_);
        held_.reset();
    }
}

// Having no tool, or a tool without an animator, counts as not done, which also restarts the
// `stepDoneAt_` wait.
bool AutoPlayer::stepDone() {
    const auto& tool = GroomingElementController::instance()->currentGroomingElement;
    return tool && tool->groomingElementAnimator &&
           tool->groomingElementAnimator->groomingProgress >=
               tool->groomingElementAnimator->groomingProgressTarget;
}

void AutoPlayer::finishDay() {
    reported_ = true;
    // The balance as the money counter shows it.
    const MoneyManager& money = *MoneyManager::instance();
    engine::Log::info(fmt::format("Autoplay: day {} finished with {} in the till.",
                                  LevelsManager::instance()->currentLevel() - 1,
                                  money.FormatEveryThirdPower(money.currentMoney(), "N0")));
    // The card stays up a moment before NEXT DAY is pressed, or the game quits after the last day.
    cardUntil_ = engine::Time::time() + cardSeconds;
    finished_ = ++daysPlayed >= days;
}

} // namespace content
