#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "game/tools/GroomingElementType.h"

#include <glm/vec3.hpp>

class GroomingElementAnimator;

/// One grooming tool: in the configured list its template, in the created list its own scene object.
struct GroomingElementModel {
    /// Kind of the tool.
    GroomingElementType groomingElementType = GroomingElementType::Wash;
    /// Configured: the tool's template (built from a `Prefab`). Created: the tool's scene object.
    engine::Ref<engine::GameObject> obj;
    /// The transform moved and rotated along the movement splines (created tools).
    engine::Ref<engine::Transform> groomingElementTr;
    /// The tool's behaviour, found among the scene object's children (created tools).
    engine::Ref<GroomingElementAnimator> groomingElementAnimator;
    /// The tool's base rotation (Euler degrees), combined with the spline's orientation while it moves.
    glm::vec3 initGroomingElementRot{0.0f};
};
