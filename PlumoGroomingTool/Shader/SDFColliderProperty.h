#pragma once

#include "engine/gpu/ShaderProperty.h"

#include <string_view>

namespace PlumoGroomingTool {

/// Names of the signed distance fields: the compute shader and its kernels, and the property ids of the grid,
/// the field and the mesh it is built from. The strand simulation reads the grid and the field too.
struct SDFColliderProperty {
    /// Compute shader resource of the distance fields.
    static constexpr std::string_view COMPUTE_SHADER_NAME = "SDFColliderCompute";
    /// Kernel that resets every cell.
    static constexpr std::string_view INITIALIZE_KERNEL = "InitializeSignedDistanceField";
    /// Kernel that writes the distances and inside parities of the cells around each triangle.
    static constexpr std::string_view CONSTRUCT_KERNEL = "ConstructSignedDistanceField";
    /// Kernel that spreads the distances near the surface over the grid along one axis.
    static constexpr std::string_view PROPAGATE_KERNEL = "PropagateSignedDistanceField";
    /// Kernel that turns the cells into signed distances.
    static constexpr std::string_view FINALIZE_KERNEL = "FinalizeSignedDistanceField";
    /// Kernel that pushes simulated nodes out of the field.
    static constexpr std::string_view COLLIDE_KERNEL = "CollideWithVerletNodesKernel";

    /// Distance kept from the surface.
    static inline const int COLLISION_MARGIN = engine::ShaderProperty::id("collisionMargin");
    /// World position of the grid's minimum corner (w = 0).
    static inline const int ORIGIN = engine::ShaderProperty::id("g_Origin");
    /// Edge length of the cube cells.
    static inline const int CELL_SIZE = engine::ShaderProperty::id("g_CellSize");
    ///@{
    /// Cells along x, y and z.
    static inline const int NUM_CELLS_X = engine::ShaderProperty::id("g_NumCellsX");
    static inline const int NUM_CELLS_Y = engine::ShaderProperty::id("g_NumCellsY");
    static inline const int NUM_CELLS_Z = engine::ShaderProperty::id("g_NumCellsZ");
    ///@}
    /// The field, one 32-bit value per cell, x fastest, then y, then z.
    static inline const int SIGNED_DISTANCE_FIELD = engine::ShaderProperty::id("g_SignedDistanceField");
    /// The same field for kernels that only read it.
    static inline const int SIGNED_DISTANCE_FIELD_READ_ONLY =
        engine::ShaderProperty::id("g_SignedDistanceField_read_only");
    /// From world space to the space the field was built in: the rigid motion of the mesh since its field was
    /// built (identity, or unset, when it has not moved).
    static inline const int FIELD_FROM_WORLD = engine::ShaderProperty::id("g_FieldFromWorld");
    /// Squared distances from the seed cells, one float per cell, while the field is built.
    static inline const int DISTANCE_ESTIMATE = engine::ShaderProperty::id("g_DistanceEstimate");
    /// The estimate of the pass before, which a propagation pass along y or z reads.
    static inline const int PREVIOUS_DISTANCE_ESTIMATE =
        engine::ShaderProperty::id("g_PreviousDistanceEstimate");
    /// Axis (0 = x, 1 = y, 2 = z) along which a propagation dispatch runs.
    static inline const int PROPAGATION_AXIS = engine::ShaderProperty::id("g_PropagationAxis");
    /// Triangles of the mesh.
    static inline const int NUM_TRIANGLES = engine::ShaderProperty::id("numTriangles");
    /// The mesh's 32-bit index buffer.
    static inline const int TRIMESH_VERTEX_INDICES = engine::ShaderProperty::id("g_TrimeshVertexIndices");
    /// The baked mesh (`MeshProperties` records, object space).
    static inline const int COLL_MESH_VERTEX_POSITIONS =
        engine::ShaderProperty::id("collMeshVertexPositions");
    /// Object-to-world matrix of the baked mesh.
    static inline const int ROOT_MATRIX = engine::ShaderProperty::id("rootMatrix");
    /// Records of the node buffer to collide.
    static inline const int NODES_COUNT = engine::ShaderProperty::id("nodesCount");
};

} // namespace PlumoGroomingTool
