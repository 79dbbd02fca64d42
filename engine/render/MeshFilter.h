#pragma once

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

#include <memory>

namespace engine {

/// Gives its object a mesh for the object's `MeshRenderer` to draw.
class MeshFilter final : public Component {
public:
    const std::shared_ptr<Mesh>& sharedMesh() const { return sharedMesh_; }
    void setSharedMesh(std::shared_ptr<Mesh> mesh) { sharedMesh_ = std::move(mesh); }

private:
    std::shared_ptr<Mesh> sharedMesh_;
};

} // namespace engine
