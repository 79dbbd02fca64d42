/*
 * Emits one drawable per image, cropped to the filled part.
 */
#include "engine/ui/Image.h"

#include <algorithm>

namespace engine {

void Image::appendDrawables(const UIRect::Placement& placement, std::vector<UIDrawable>& out) const {
    UIDrawable d;
    d.rect = placement.rect;
    d.color = color;
    d.texture = sprite.texture;
    d.uvRect = sprite.uvRect;
    const float fill = std::clamp(fillAmount, 0.0f, 1.0f);
    if (fillMethod == FillMethod::Horizontal) {
        // Rectangle and texture region shrink together, so the picture is cut, not squeezed: a
        // fill of 0.25 turns 200 pixels into 50.
        d.rect.width *= fill;
        d.uvRect.width *= fill;
    } else if (fillMethod == FillMethod::Vertical) {
        d.rect.height *= fill;
        d.uvRect.height *= fill;
    }
    out.push_back(std::move(d));
}

} // namespace engine
