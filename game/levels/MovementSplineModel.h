#pragma once

#include "engine/core/Ref.h"
#include "engine/spline/Spline.h"
#include "game/tools/GroomingElementType.h"

/// The paths one grooming tool moves along: ground-plane position and height.
struct MovementSplineModel {
    GroomingElementType groomingType = GroomingElementType::Wash;
    engine::Ref<engine::Spline> movementSpline_Horizontal;
    engine::Ref<engine::Spline> movementSpline_Vertical;
};
