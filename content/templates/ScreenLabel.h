#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/UIRect.h"

namespace content {

/// Shows a text effect that lives in the world (it rises or flies to the money counter) on the screen:
/// each frame it pins the label, the element `label` on the effect's own canvas, to the screen point of
/// the effect's object, sized by the object's scale; behind the camera it hides the label. Labels shown at
/// the same time take lanes one above the other, so texts that start close together stay readable.
class ScreenLabel : public engine::Component {
public:
    engine::Ref<engine::UIRect> label;
    /// Height of a lane in canvas pixels, at the object's full scale.
    float laneHeight = 80.0f;

    /// Takes the lowest free lane and places the label at once, so it never shows where it was left.
    void onEnable() override;
    /// Frees the lane (also when the scene goes without disabling it).
    void onDisable() override;
    void onDestroy() override { onDisable(); }
    void lateUpdate() override;

private:
    int lane_ = 0;
};

} // namespace content
