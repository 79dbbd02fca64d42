/*
 * Turns pointer events into a held flag, which the frame update reads to rotate the chair while
 * the game is started.
 */
#include "game/presentation/ExtendedButton.h"

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "game/core/GameManager.h"
#include "game/levels/LevelsManager.h"

void ExtendedButton::awake() {
    auto* button = getComponent<engine::Button>();
    if (!button) {
        return;
    }
    // The callbacks live in the button and may outlast this component, so they capture a checked
    // reference instead of `this`.
    const engine::Ref<ExtendedButton> self(this);
    button->onPointerDown.subscribe([self] {
        if (self) {
            self->OnPointerDown();
        }
    });
    button->onPointerUp.subscribe([self] {
        if (self) {
            self->OnPointerUp();
        }
    });
}

void ExtendedButton::update() {
    if (isBeingPressed && GameManager::instance()->gameState() == GameState::Started) {
        LevelsManager::instance()->RotateShopsGroomingChair(isRightButton);
    }
}
