/*
 * Gives typed access to the leading fields of raw vertex records, taking each field's byte offset
 * from `MeshBufferData`.
 */
#include "PlumoGroomingTool/Shader/FurVertexView.h"

#include "PlumoGroomingTool/runtime/MeshBufferData.h"

namespace PlumoGroomingTool {

// The last argument is the end of the tangent, the shortest record that still holds all three
// fields.
FurVertexView::FurVertexView(engine::KernelBindings& bindings, int id, int stride)
    : records_(bindings, id, stride,
               static_cast<int>(offsetof(MeshBufferData, tangents) + sizeof(glm::vec4))) {
    // `setSurface` writes a `Surface` as one block, so a field moved in either struct must stop
    // the build rather than land in the wrong bytes.
    static_assert(offsetof(MeshBufferData, vertices) == offsetof(Surface, position) &&
                  offsetof(MeshBufferData, normals) == offsetof(Surface, normal) &&
                  offsetof(MeshBufferData, tangents) == offsetof(Surface, tangent));
}

glm::vec3 FurVertexView::position(std::size_t vertex) const {
    return records_.read<glm::vec3>(vertex, offsetof(MeshBufferData, vertices));
}

void FurVertexView::setPosition(std::size_t vertex, const glm::vec3& position) const {
    records_.write(vertex, position, offsetof(MeshBufferData, vertices));
}

} // namespace PlumoGroomingTool
