#pragma once

#include "game/presentation/ScenePosType.h"

#include <glm/vec3.hpp>

/// One scene position of the camera: its world position and world Euler angles (degrees).
struct CameraScenePosition {
    ScenePosType scenePosType = ScenePosType::Default;
    glm::vec3 pos{0.0f};
    glm::vec3 rot{0.0f};
};
