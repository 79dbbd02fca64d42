/*
 * Converts the safe area from pixels to fractions of the screen and uses them as the rectangle's
 * anchors.
 */
#include "game/presentation/SafeArea.h"

#include "engine/core/GameObject.h"
#include "engine/render/Screen.h"
#include "engine/ui/UIRect.h"

void SafeArea::awake() {
    auto* rect = getComponent<engine::UIRect>();
    if (!rect) {
        return;
    }
    const engine::Rect area = engine::Screen::safeArea();
    const glm::vec2 screen(static_cast<float>(engine::Screen::width()),
                           static_cast<float>(engine::Screen::height()));
    // On a screen 1000 pixels wide, a safe area from 50 to 950 gives horizontal anchors 0.05 and
    // 0.95.
    rect->anchorMin = area.min() / screen;
    rect->anchorMax = area.max() / screen;
}
