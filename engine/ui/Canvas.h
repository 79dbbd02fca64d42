#pragma once

#include "engine/core/Component.h"
#include "engine/ui/UIDrawable.h"
#include "engine/ui/UIRect.h"

#include <functional>
#include <glm/glm.hpp>
#include <vector>

namespace engine {

class Graphic;

/// How a canvas turns canvas units into pixels.
enum class CanvasScaleMode {
    ConstantPixelSize,   ///< `constantScaleFactor` pixels per unit
    ScaleWithScreenSize, ///< the layout is authored for `referenceResolution` and scaled to the screen
};

/// Root of a screen-space user interface. A root canvas (one with no canvas above it) covers the whole
/// screen; its elements are drawn in hierarchy order (later siblings and deeper children on top) and
/// canvases by `sortingOrder` (higher on top). A canvas below another canvas is laid out and drawn as an
/// ordinary element of the outer one.
class Canvas final : public Component {
public:
    int sortingOrder = 0;
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    glm::vec2 referenceResolution{1080.0f, 1920.0f};
    /// 0 scales by the width ratio, 1 by the height ratio, values between blend them logarithmically.
    float matchWidthOrHeight = 0.0f;
    float constantScaleFactor = 1.0f;

    /// Pixels per canvas unit for the current screen size.
    float scaleFactor() const;
    bool isRootCanvas() const;
    /// The whole screen, with this canvas's scale.
    UIRect::Placement placement() const;

    /// Visits the enabled graphics on active objects of this canvas in draw order, with their placement.
    void forEachGraphic(const std::function<void(Graphic&, const UIRect::Placement&)>& visit) const;
    /// What the renderer draws for this canvas, in draw order.
    std::vector<UIDrawable> collectDrawables() const;

    /// Active, enabled root canvases, lowest `sortingOrder` first (equal orders by activation order).
    static std::vector<Canvas*> sortedCanvases();

    void onEnable() override;
    void onDisable() override;
};

} // namespace engine
