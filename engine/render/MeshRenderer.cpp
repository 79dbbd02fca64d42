/*
 * Looks up the object's `MeshFilter` anew on each call, so a swapped mesh or filter takes effect
 * without any notification; with no filter or no mesh, the results are null, an empty buffer and a
 * point.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

namespace engine {

std::shared_ptr<Mesh> MeshRenderer::drawMesh() const {
    const auto* filter = getComponent<MeshFilter>();
    return filter ? filter->sharedMesh() : nullptr;
}

ComputeBuffer MeshRenderer::drawVertices() {
    const std::shared_ptr<Mesh> mesh = drawMesh();
    return mesh ? mesh->getVertexBuffer() : ComputeBuffer();
}

Bounds MeshRenderer::computeBounds() const {
    const std::shared_ptr<Mesh> mesh = drawMesh();
    return mesh ? mesh->bounds().transformed(transform().localToWorldMatrix())
                : Bounds(transform().position(), glm::vec3(0.0f));
}

} // namespace engine
