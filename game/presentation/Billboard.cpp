/*
 * Points the object's forward axis along the normalised camera-to-object direction each frame, and
 * does nothing while no main camera was found.
 */
#include "game/presentation/Billboard.h"

#include "engine/core/Transform.h"

#include <glm/geometric.hpp>

void Billboard::start() {
    Cam = engine::Camera::main();
}

void Billboard::update() {
    if (!Cam) {
        return;
    }
    const glm::vec3 d = transform().position() - Cam->transform().position();
    const float length = glm::length(d);
    transform().setForward(length > 0.00001f ? d / length : glm::vec3(0.0f));
}
