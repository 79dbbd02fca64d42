#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/UIRect.h"

namespace content {

/// Shows a text effect that lives in the world (it rises or flies to the money counter) on the screen:
/// each frame it pins the label, the element `label` on the effect's own canvas, to the screen point of
/// the effect's object, sized by the object's scale; behind the camera it hides the label.
class ScreenLabel : public engine::Component {
public:
    engine::Ref<engine::UIRect> label;

    /// Places the label at once, so it never shows where it was left.
    void onEnable() override;
    void lateUpdate() override;
};

} // namespace content
