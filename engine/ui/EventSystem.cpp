/*
 * Turns the pointer going down and up into button events, once per frame in process(). raycast()
 * finds the topmost graphic, pressTarget() climbs from it to a button, and pressed_ remembers that
 * button until the release, possibly many frames later. The current system holds the frame hook
 * and the Input query, and gives both up when disabled.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {
namespace {

EventSystem* currentSystem = nullptr;

/// The button that handles presses on the element: on its object or the nearest above it inside its
/// canvas. Null when there is none or it does not take presses now.
Button* pressTarget(const Graphic* element) {
    if (!element) {
        return nullptr;
    }
    for (const Transform* t = &element->transform(); t; t = t->parent()) {
        // The nearest button decides even when it takes no presses, so a disabled one blocks
        // buttons further up.
        if (Button* button = t->gameObject().getComponent<Button>()) {
            return button->isActiveAndEnabled() && button->interactable ? button : nullptr;
        }
        // Tested after the button, so a button on the canvas object itself still counts.
        if (t->gameObject().getComponent<Canvas>()) {
            break;
        }
    }
    return nullptr;
}

} // namespace

EventSystem* EventSystem::current() {
    return currentSystem;
}

bool EventSystem::isPointerOverGameObject() {
    return currentSystem && raycast(Input::mousePosition()) != nullptr;
}

Graphic* EventSystem::raycast(glm::vec2 screenPoint) {
    const auto canvases = Canvas::sortedCanvases();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Graphic* topmost = nullptr;
        (*it)->forEachGraphic([&](Graphic& graphic, const UIRect::Placement& placement) {
            // Graphics arrive back to front, so each later match overwrites the earlier one and
            // the last is the topmost.
            if (graphic.raycastTarget && placement.rect.contains(screenPoint)) {
                topmost = &graphic;
            }
        });
        if (topmost) {
            return topmost;
        }
    }
    return nullptr;
}

void EventSystem::onEnable() {
    if (currentSystem) {
        return;
    }
    currentSystem = this;
    hook_.emplace(FramePhase::Input, [this] { process(); });
    Input::setPointerOverUIQuery([](glm::vec2 p) { return raycast(p) != nullptr; });
}

void EventSystem::onDisable() {
    if (currentSystem != this) {
        return;
    }
    currentSystem = nullptr;
    hook_.reset();
    pressed_.reset();
    Input::setPointerOverUIQuery(nullptr);
}

void EventSystem::process() {
    const glm::vec2 pointer = Input::mousePosition();
    if (Input::getMouseButtonDown()) {
        pressed_ = pressTarget(raycast(pointer));
        if (Button* button = pressed_.get()) {
            button->onPointerDown.invoke();
        }
    }
    // Handled after the down edge, so a press and release within one frame still make a click.
    if (Input::getMouseButtonUp()) {
        Ref<Button> released = pressed_;
        pressed_.reset();
        Button* button = released.get();
        if (button && button->isActiveAndEnabled()) {
            button->onPointerUp.invoke();
            // The reference is tested again because an onPointerUp handler may have destroyed the
            // button. A release that resolves to another button, or to none, gives no click.
            if (released && pressTarget(raycast(pointer)) == released.get()) {
                released->onClick.invoke();
            }
        }
    }
}

} // namespace engine
