#pragma once

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/UIRect.h"

namespace content {

/// Slides its element up into place while the animator's bool "In" is on, and down off the bottom of the
/// screen while it is off: the step-done button stays out of sight until the step is complete.
class SlideIn : public engine::Component {
public:
    /// How far below its place the element waits, in canvas pixels.
    float distance = 420.0f;
    /// Length of a slide.
    float seconds = 0.15f;

    void awake() override;
    void onEnable() override;
    void update() override;

private:
    engine::Ref<engine::Animator> animator_;
    engine::Ref<engine::UIRect> rect_;
    glm::vec2 place_{0.0f};
    float in_ = 0.0f; ///< 0 out of sight, 1 in place
    bool wanted() const;
    void apply();
};

} // namespace content
