#pragma once

#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace engine {

/// A picture (or a plain coloured rectangle) in the element's rectangle. A filled image shows only the
/// first `fillAmount` of it, from the left or from the bottom: progress bars.
class Image final : public Graphic {
public:
    enum class FillMethod { None, Horizontal, Vertical };

    Sprite sprite;
    FillMethod fillMethod = FillMethod::None;
    /// Shown fraction for filled images, clamped to [0, 1].
    float fillAmount = 1.0f;

    void appendDrawables(const UIRect::Placement& placement, std::vector<UIDrawable>& out) const override;
};

} // namespace engine
