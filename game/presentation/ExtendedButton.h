#pragma once

#include "engine/core/Component.h"

/// A chair-rotation button of the grooming HUD: turns the grooming chair a step per frame while held and
/// the game runs. It listens to the button on its object.
class ExtendedButton : public engine::Component {
public:
    /// Which way this button turns the chair.
    bool isRightButton = false;
    /// True between pointer down and pointer up.
    bool isBeingPressed = false;

    void OnPointerDown() { isBeingPressed = true; }
    void OnPointerUp() { isBeingPressed = false; }

    /// Listens to the pointer presses of the button on this object.
    void awake() override;
    void update() override;
};
