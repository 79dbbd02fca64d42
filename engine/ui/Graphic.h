#pragma once

#include "engine/core/Component.h"
#include "engine/ui/UIDrawable.h"
#include "engine/ui/UIRect.h"

#include <glm/glm.hpp>
#include <vector>

namespace engine {

/// A visible user-interface element, drawn in its object's rectangle when it sits below a canvas.
class Graphic : public Component {
public:
    glm::vec4 color{1.0f};
    /// Whether the element catches the pointer (and so hides what lies below it from the event system).
    bool raycastTarget = true;

    /// Adds what the renderer draws for this element at the given placement.
    virtual void appendDrawables(const UIRect::Placement& placement, std::vector<UIDrawable>& out) const = 0;

protected:
    Graphic() = default;
};

} // namespace engine
