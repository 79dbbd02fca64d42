#pragma once

#include "engine/render/Renderer.h"

namespace engine {

/// Draws the mesh of its object's `MeshFilter` with the object's transform.
class MeshRenderer final : public Renderer {
public:
    std::shared_ptr<Mesh> drawMesh() const override;
    ComputeBuffer drawVertices() override;

protected:
    /// The mesh's bounds in world space (a point at the object's position without a mesh).
    Bounds computeBounds() const override;
};

} // namespace engine
