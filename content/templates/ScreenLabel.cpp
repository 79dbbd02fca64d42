/*
 * Keeps one list of lanes shared by the labels: enabling claims an index, each late update turns
 * it into a height offset, and disabling clears the entry for reuse.
 */
#include "content/templates/ScreenLabel.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <vector>

namespace content {
namespace {

/// The labels shown now, by lane (null: a free lane).
std::vector<const ScreenLabel*>& lanes() {
    static std::vector<const ScreenLabel*> taken;
    return taken;
}

} // namespace

void ScreenLabel::onEnable() {
    auto& taken = lanes();
    const auto free = std::find(taken.begin(), taken.end(), nullptr);
    // Computed before push_back, which may invalidate the iterator: 1 for lanes {A, null, C}, the
    // old size when none is free.
    lane_ = static_cast<int>(free - taken.begin());
    if (free == taken.end()) {
        taken.push_back(this);
    } else {
        *free = this;
    }
    lateUpdate();
}

void ScreenLabel::onDisable() {
    auto& taken = lanes();
    // onDestroy runs this again, when another label may already hold the lane.
    if (lane_ < static_cast<int>(taken.size()) && taken[lane_] == this) {
        taken[lane_] = nullptr;
    }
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
    // With the default height, lane 2 at half scale is raised 80 canvas pixels.
    const glm::vec2 raise{0.0f, laneHeight * static_cast<float>(lane_) * transform().localScale().y};
    label->anchoredPosition = glm::vec2(screen) / canvas->scaleFactor() + raise;
}

} // namespace content
