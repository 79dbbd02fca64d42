#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"

#include <string>

/// A pooled text effect: floats up 8 units while it fades and shrinks, or flies to a target and shrinks
/// on the way; then it hides itself for the pool.
class AnimatedTextEffectController : public engine::Component {
public:
    /// Inverse duration of the float-up, and flight speed in units per second.
    float animSpeed = 1.0f;
    /// The text: the first label among the children.
    engine::Ref<engine::Text> label;
    /// The running animation.
    engine::SequenceHandle animCor;
    /// The first activation (at creation in the pool) plays nothing.
    bool firstActivation = true;
    /// Play at every activation.
    bool autoActivate = false;
    /// Play at the next activation (set by a text request while inactive).
    bool playOnActivation = false;
    /// Flight target; none means float up.
    engine::Ref<engine::Transform> targetToMove;

    /// Shows `textValue` and plays toward `_targetToMove` (or up): now when active, else at activation.
    void InitText(const std::string& textValue, engine::Transform* _targetToMove);

    /// Takes the label; plays when asked to (not at the first activation).
    void onEnable() override;

private:
    void Play();
    engine::Sequence Animate();
};
