#pragma once

#include "engine/core/Component.h"
#include "engine/math/Rect.h"

#include <glm/glm.hpp>

namespace engine {

class GameObject;

/// Layout of a user-interface element inside its parent's rectangle. Anchors are fractions of the
/// parent's rectangle (equal anchors pin a point, different ones stretch); `anchoredPosition` places the
/// pivot relative to the anchors' reference point and `sizeDelta` adds to the anchored size. Positions
/// and sizes are in canvas units, which the canvas scale factor and the objects' local x/y scales turn
/// into pixels. An object without a `UIRect` takes its parent's rectangle.
class UIRect final : public Component {
public:
    /// A laid-out rectangle in screen pixels and the pixels per canvas unit inside it.
    struct Placement {
        Rect rect;
        glm::vec2 scale{1.0f};
    };

    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f};

    /// Sets the anchors to stretch over the parent, with no margins.
    void stretch();

    /// The element's rectangle in screen pixels (origin bottom left).
    Rect screenRect() const { return placementOf(gameObject()).rect; }
    /// The pivot in screen pixels.
    glm::vec2 screenPosition() const;

    /// This element placed inside a parent placement.
    Placement placeIn(const Placement& parent) const;
    /// Placement of any object: a root canvas fills the screen; other objects lay out in their parent.
    static Placement placementOf(const GameObject& object);
};

} // namespace engine
