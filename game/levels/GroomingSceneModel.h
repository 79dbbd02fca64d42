#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "game/tools/GroomingElementType.h"

/// One grooming step's part of the grooming area.
struct GroomingSceneModel {
    /// The step it belongs to.
    GroomingElementType groomingType = GroomingElementType::Wash;
    /// Everything shown only during that step.
    engine::Ref<engine::GameObject> sceneHolder;
    /// Seconds of tool contact with the pet that complete the step.
    float groomingProgressTarget = 0.0f;
    /// The chair the pet sits on during that step; may be absent.
    engine::Ref<engine::Transform> groomingChairTr;
};
