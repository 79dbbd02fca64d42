#pragma once

#include "engine/core/Component.h"
#include "engine/core/FrameHooks.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"

#include <glm/glm.hpp>
#include <optional>

namespace engine {

class Graphic;

/// Routes the primary pointer to the user interface. Each frame, after the input was applied, it finds
/// the topmost element under the pointer and sends presses to the button on that element or the nearest
/// one above it in the hierarchy; a button covered by another element gets nothing. While enabled it
/// answers `Input::isPointerOverUI`. The first enabled event system is the current one.
class EventSystem final : public Component {
public:
    static EventSystem* current();
    /// Whether the pointer is over an element that catches it.
    static bool isPointerOverGameObject();
    /// The topmost active element with `raycastTarget` containing the point (pixels), or null.
    static Graphic* raycast(glm::vec2 screenPoint);

    void onEnable() override;
    void onDisable() override;

private:
    void process();

    std::optional<ScopedFrameHook> hook_;
    Ref<Button> pressed_;
};

} // namespace engine
