#pragma once

#include "engine/ui/Graphic.h"
#include "engine/ui/TextAlignment.h"

#include <string>

namespace engine {

/// A text label laid out in the element's rectangle.
class Text final : public Graphic {
public:
    std::string text;
    /// Height of a line in canvas units.
    float fontSize = 36.0f;
    TextAlignment alignment = TextAlignment::MiddleCenter;

    void appendDrawables(const UIRect::Placement& placement, std::vector<UIDrawable>& out) const override;
};

} // namespace engine
