#pragma once

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace content {

/// The small motions that make the tools read as tools: scissor blades that snip open and shut while the
/// animator's cutting parameter is on, and a drop of paint that swells under a brush, falls and forms again.
class ToolMotion : public engine::Component {
public:
    /// The two blades, turned open about their local y axes while cutting.
    engine::Ref<engine::Transform> leftBlade, rightBlade;
    /// The animator and the bool parameter that says the scissors cut.
    engine::Ref<engine::Animator> animator;
    std::string cutParameter = "Cut";
    /// The drop under the brush's tip.
    engine::Ref<engine::Transform> drop;

    void update() override;

private:
    float snip_ = 0.0f;
    float drip_ = 0.0f;
};

} // namespace content
