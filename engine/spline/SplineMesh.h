#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Mesh.h"
#include "engine/spline/Spline.h"

#include <memory>

namespace engine {

/// A round tube drawn along the `Spline` on the same object: a hose, a cable, a rope. The tube is
/// rebuilt, in the object's local space, whenever the spline's nodes change, and handed to the object's
/// `MeshFilter`. u runs round the tube, v along it in units of its length.
class SplineMesh : public Component {
public:
    /// Radius of the tube.
    float radius = 0.03f;
    /// Vertices round the tube (at least 3).
    int sides = 10;
    /// Rings of vertices per spline segment (at least 1).
    int ringsPerSegment = 8;

    /// The tube; empty until the spline has two nodes.
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    /// Builds the tube now from the spline's current nodes.
    void rebuild();

    void onEnable() override;
    void onDisable() override;

private:
    Ref<Spline> spline_;
    std::shared_ptr<Mesh> mesh_ = std::make_shared<Mesh>();
    int listener_ = -1;
};

} // namespace engine
