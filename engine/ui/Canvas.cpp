/*
 * Turns the hierarchy below a canvas into graphics with pixel rectangles. Enabled canvases
 * register in one shared list, from which sortedCanvases() picks the roots. For a root, a
 * recursive walk starts at the full-screen placement and narrows it level by level before handing
 * it to a visitor. Drawing and pointer hit testing share that walk, so the element drawn last is
 * also the one hit first.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/GameObject.h"
#include "engine/render/Screen.h"
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

std::vector<Canvas*>& enabledCanvases() {
    static std::vector<Canvas*> list;
    return list;
}

// Visits an object before its children, which gives the back-to-front order. The root's own UIRect
// is ignored because a root canvas fills the screen. An inactive object cuts off its whole
// subtree, while a disabled graphic skips only itself.
void walk(const GameObject& object, const UIRect::Placement& outer, bool isRoot,
          const std::function<void(Graphic&, const UIRect::Placement&)>& visit) {
    if (!object.activeInHierarchy()) {
        return;
    }
    UIRect::Placement placement = outer;
    if (const UIRect* rect = object.getComponent<UIRect>(); rect && !isRoot) {
        placement = rect->placeIn(outer);
    }
    for (Graphic* graphic : object.getComponents<Graphic>()) {
        if (graphic->enabled()) {
            visit(*graphic, placement);
        }
    }
    for (const Transform* child : object.transform().children()) {
        walk(child->gameObject(), placement, false, visit);
    }
}

} // namespace

float Canvas::scaleFactor() const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) {
        return constantScaleFactor;
    }
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) {
        return 1.0f;
    }
    // Blending logarithms makes doubling and halving cancel out. Ratios of 2 and 0.5 with a match
    // of 0.5 give 1 and -1, so the scale is 2^0 = 1, where a linear blend would give 1.25.
    const float widthRatio = std::log2(static_cast<float>(Screen::width()) / referenceResolution.x);
    const float heightRatio = std::log2(static_cast<float>(Screen::height()) / referenceResolution.y);
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::exp2(widthRatio + (heightRatio - widthRatio) * match);
}

// A disabled canvas further up does not count, so disabling an outer canvas turns the nested one
// into a root.
bool Canvas::isRootCanvas() const {
    for (const Transform* t = transform().parent(); t; t = t->parent()) {
        if (const Canvas* outer = t->gameObject().getComponent<Canvas>(); outer && outer->enabled()) {
            return false;
        }
    }
    return true;
}

UIRect::Placement Canvas::placement() const {
    return {{0.0f, 0.0f, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())},
            glm::vec2(scaleFactor())};
}

void Canvas::forEachGraphic(const std::function<void(Graphic&, const UIRect::Placement&)>& visit) const {
    walk(gameObject(), placement(), true, visit);
}

std::vector<UIDrawable> Canvas::collectDrawables() const {
    std::vector<UIDrawable> out;
    forEachGraphic([&out](Graphic& graphic, const UIRect::Placement& placement) {
        graphic.appendDrawables(placement, out);
    });
    return out;
}

std::vector<Canvas*> Canvas::sortedCanvases() {
    std::vector<Canvas*> roots;
    for (Canvas* canvas : enabledCanvases()) {
        if (canvas->isRootCanvas()) {
            roots.push_back(canvas);
        }
    }
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return roots;
}

void Canvas::onEnable() {
    enabledCanvases().push_back(this);
}

void Canvas::onDisable() {
    std::erase(enabledCanvases(), this);
}

} // namespace engine
