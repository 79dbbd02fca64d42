#pragma once

#include "engine/gpu/ShaderProperty.h"

namespace PlumoGroomingTool {

/// Property ids of the bake, ray-cast and mesh-copy kernels that the shared `ShaderID` table does not list;
/// host code and kernels both use these.
struct MeshBakerProperty {
    /// Raw vertex buffer that is read ("vertexBufferStride" bytes per vertex).
    static inline const int SOURCE_MESH_DATA = engine::ShaderProperty::id("sourceMeshData");
    /// Baked records, one per source vertex.
    static inline const int BAKED_MESH = engine::ShaderProperty::id("bakedMesh");
    /// Matrix applied to positions.
    static inline const int TRANSFORM_MATRIX = engine::ShaderProperty::id("transformMatrix");
    /// Rotation applied to normals and tangents.
    static inline const int ROTATION_MATRIX = engine::ShaderProperty::id("rotationMatrix");
    /// Number of source vertices to bake.
    static inline const int VERTICES_COUNT = engine::ShaderProperty::id("verticesCount");
    /// Append buffer of ray-cast hits.
    static inline const int RAY_CAST_HITS = engine::ShaderProperty::id("rayCastHits");
    /// Ray origin (w = 0).
    static inline const int ORIGIN = engine::ShaderProperty::id("origin");
    /// Ray direction (w = 0).
    static inline const int DIRECTION = engine::ShaderProperty::id("direction");
    /// Records of the fur-mesh copy.
    static inline const int COPIED_DATA = engine::ShaderProperty::id("copiedData");
};

} // namespace PlumoGroomingTool
