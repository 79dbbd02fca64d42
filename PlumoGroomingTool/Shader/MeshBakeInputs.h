#pragma once

#include "PlumoGroomingTool/Shader/MeshBakerProperty.h"
#include "PlumoGroomingTool/Shader/RawVertexReader.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>
#include <glm/glm.hpp>
#include <span>

namespace PlumoGroomingTool {

/// What both bake kernels bind: the raw source vertices, the baked records of type `Record`, the vertex
/// count and the transform and rotation that take source vertices into the baked space.
template <class Record>
struct MeshBakeInputs {
    /// The source mesh's vertices as stored.
    RawVertexReader source;
    /// The baked records written.
    std::span<Record> baked;
    /// Vertices to bake.
    std::size_t count = 0;
    /// Source vertex to baked space.
    glm::mat4 transform{1.0f};
    /// Source normal and tangent directions to baked space.
    glm::mat3 rotation{1.0f};

    /// Resolves the source buffer (read with `layout`), the baked buffer, the count and both transforms.
    void bind(engine::KernelBindings& bindings, const engine::VertexLayout& layout) {
        source = RawVertexReader(bindings, MeshBakerProperty::SOURCE_MESH_DATA,
                                 bindings.getInt(ShaderID::VERTEX_BUFFER_STRIDE), layout);
        baked = bindings.buffer<Record>(MeshBakerProperty::BAKED_MESH);
        const int vertices = std::max(bindings.getInt(MeshBakerProperty::VERTICES_COUNT), 0);
        count = std::min({static_cast<std::size_t>(vertices), source.count(), baked.size()});
        transform = bindings.getMatrix(MeshBakerProperty::TRANSFORM_MATRIX);
        rotation = glm::mat3(bindings.getMatrix(MeshBakerProperty::ROTATION_MATRIX));
    }
};

} // namespace PlumoGroomingTool
