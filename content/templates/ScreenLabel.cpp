/*
 * Projects the object's world position through the main camera and moves a canvas label there, on
 * enabling and in each late update.
 */
#include "content/templates/ScreenLabel.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"

namespace content {

void ScreenLabel::onEnable() {
    lateUpdate();
}

void ScreenLabel::lateUpdate() {
    const engine::Camera* camera = engine::Camera::main();
    const auto* canvas = getComponent<engine::Canvas>();
    if (!label || !camera || !canvas) {
        return;
    }
    const glm::vec3 screen = camera->worldToScreenPoint(transform().position());
    const bool inFront = screen.z > 0.0f;
    label->transform().setLocalScale(inFront ? transform().localScale() : glm::vec3(0.0f));
    // Turns screen pixels into canvas units: 300 pixels at a scale factor of 2 become 150.
    label->anchoredPosition = glm::vec2(screen) / canvas->scaleFactor();
}

} // namespace content
