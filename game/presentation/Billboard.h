#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"

/// Keeps its object turned away from the camera: its forward axis points from the camera through it.
class Billboard : public engine::Component {
public:
    /// The camera faced; the main camera, taken before the first frame.
    engine::Ref<engine::Camera> Cam;

    void start() override;
    void update() override;
};
