#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace engine {

/// A pressable element. The event system sends it the pointer presses that land on its object or on an
/// element below it in the hierarchy, when that is the topmost element under the pointer.
class Button final : public Component {
public:
    /// A button that is not interactable swallows presses without reacting.
    bool interactable = true;

    /// The pointer went down on the button.
    Event<> onPointerDown;
    /// The pointer that went down on the button was released, wherever it is now.
    Event<> onPointerUp;
    /// The pointer went down and up on this button.
    Event<> onClick;
};

} // namespace engine
