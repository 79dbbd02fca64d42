/*
 * Emits one drawable per label, its font size scaled to pixels by the vertical scale.
 */
#include "engine/ui/Text.h"

namespace engine {

void Text::appendDrawables(const UIRect::Placement& placement, std::vector<UIDrawable>& out) const {
    // A drawable without text would count as a rectangle.
    if (text.empty()) {
        return;
    }
    UIDrawable d;
    d.rect = placement.rect;
    d.color = color;
    d.text = text;
    d.fontSize = fontSize * placement.scale.y;
    d.alignment = alignment;
    out.push_back(std::move(d));
}

} // namespace engine
