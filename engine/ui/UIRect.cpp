/*
 * Computes an element's pixel rectangle from its parent's. placeIn() does one level, and
 * placementOf() climbs to the root canvas and applies it on the way back down. The canvas walk
 * uses the same step, so single queries agree with what is drawn.
 */
#include "engine/ui/UIRect.h"

#include "engine/core/GameObject.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"

namespace engine {

void UIRect::stretch() {
    anchorMin = glm::vec2(0.0f);
    anchorMax = glm::vec2(1.0f);
    anchoredPosition = glm::vec2(0.0f);
    sizeDelta = glm::vec2(0.0f);
}

glm::vec2 UIRect::screenPosition() const {
    const Rect r = screenRect();
    return r.min() + r.size() * pivot;
}

// In a 1000 by 500 parent at the origin with scale 2, a default element moved by (10, 0) at local
// scale 1 is 200 by 200 pixels. Its pivot lies at (520, 250), so its low corner is (420, 150).
UIRect::Placement UIRect::placeIn(const Placement& parent) const {
    const glm::vec2 ownScale = glm::vec2(transform().localScale()) * parent.scale;
    const glm::vec2 anchorLow = parent.rect.min() + parent.rect.size() * anchorMin;
    const glm::vec2 anchorHigh = parent.rect.min() + parent.rect.size() * anchorMax;
    // The anchored part scales with the parent; the own part (size delta) with this element's scale.
    const glm::vec2 size =
        (anchorHigh - anchorLow) * glm::vec2(transform().localScale()) + sizeDelta * ownScale;
    const glm::vec2 pivotPoint =
        anchorLow + (anchorHigh - anchorLow) * pivot + anchoredPosition * parent.scale;
    const glm::vec2 low = pivotPoint - size * pivot;
    return {{low.x, low.y, size.x, size.y}, ownScale};
}

UIRect::Placement UIRect::placementOf(const GameObject& object) {
    // Checked first, so a UIRect on the root canvas object has no effect, as in the canvas walk.
    if (const Canvas* canvas = object.getComponent<Canvas>(); canvas && canvas->isRootCanvas()) {
        return canvas->placement();
    }
    const Transform* parent = object.transform().parent();
    const Placement outer = parent ? placementOf(parent->gameObject())
                                   : Placement{{0.0f, 0.0f, static_cast<float>(Screen::width()),
                                                static_cast<float>(Screen::height())}};
    const UIRect* rect = object.getComponent<UIRect>();
    return rect ? rect->placeIn(outer) : outer;
}

} // namespace engine
