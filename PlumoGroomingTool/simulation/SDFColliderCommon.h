#pragma once

#include "PlumoGroomingTool/Shader/SignedDistanceGrid.h"
#include "engine/core/Ref.h"
#include "engine/gpu/ComputeBuffer.h"

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class ComputeShader;
class Renderer;
class Transform;
struct Bounds;
} // namespace engine

namespace PlumoGroomingTool {

class MeshBaker;
class VerletSimulationSettings;

/// A signed distance field of a baked mesh on a regular grid around its renderer's world bounds, built by
/// the compute shader "SDFColliderCompute" (a private copy), and the kernel that pushes simulated
/// nodes out of it. Used for the fur's own source mesh (handed to the simulation kernel) and by every
/// `SDFCollider`.
///
/// The field buffer is made by the first build and kept for later ones. A later grid that needs more cells
/// than the buffer holds (a skinned mesh's bounds grow as it moves) grows the buffer, with a log line, so no
/// kernel reads or writes past it.
class SDFColliderCommon {
public:
    /// The grid of one build and the cells its buffer is made with.
    struct GridLayout {
        /// Origin, cell size and cell counts.
        SignedDistanceGrid grid;
        /// Padding around the bounds, in cells, on every side.
        int padCells = 0;
        /// `gridAllocationMultiplier` × the grid's cells.
        std::size_t totalCells = 0;
    };

    /// Loads a private copy of "SDFColliderCompute" and finds its four kernels; makes no buffer yet.
    SDFColliderCommon(engine::Ref<engine::Renderer> renderer, std::shared_ptr<MeshBaker> meshBaker,
                      std::shared_ptr<VerletSimulationSettings> settings);
    SDFColliderCommon(const SDFColliderCommon&) = delete;
    SDFColliderCommon& operator=(const SDFColliderCommon&) = delete;

    /// Private copy of "SDFColliderCompute" (null, with an error, when it is missing).
    std::shared_ptr<engine::ComputeShader> computeShader;
    /// One 32-bit value per grid cell.
    engine::ComputeBuffer sdf;
    /// One float per cell of `sdf`: the distance transform's working values while a field is built.
    engine::ComputeBuffer distanceEstimate;
    /// One float per cell of `sdf`: the transform's values of the pass before (each pass reads one buffer and
    /// writes the other).
    engine::ComputeBuffer previousDistanceEstimate;
    /// How far, in cells, the mesh may have deformed since the last build before `updateSDF` builds again.
    /// The field's distances are within this distance of an exact field of the current mesh (a surface
    /// whose vertices moved by at most d lies within d of where it was), so collisions keep to their margin
    /// within it; 0 builds on every deformation.
    float rebuildToleranceCells = 0.25f;
    /// The renderer whose world bounds define the grid.
    engine::Ref<engine::Renderer> renderer;
    ///@{
    /// Indices of the kernels that clear, fill and finish the field and of the collision kernel.
    int initializeSignedDistanceFieldKernel = -1;
    int constructSignedDistanceFieldKernel = -1;
    int finalizeSignedDistanceFieldKernel = -1;
    int collideWithVerletNodesKernel = -1;
    ///@}
    /// Spreads the distances near the surface over the grid, one axis per dispatch (-1 when the compute
    /// shader has no such kernel: the field then ends at the band around the surface).
    int propagateSignedDistanceFieldKernel = -1;
    /// Supplies the baked vertex buffer and the index buffer.
    std::shared_ptr<MeshBaker> meshBaker;
    /// Resolution, padding, allocation factor, skin width and forward collision.
    std::shared_ptr<VerletSimulationSettings> settings;

    /// The grid around `bounds`: cubes of (max.x − min.x) / resolution, padded by trunc(extraPaddingInCells ×
    /// resolution) cells on every side.
    static GridLayout computeGrid(const engine::Bounds& bounds, const VerletSimulationSettings& settings);
    /// Builds the field of the baker's current mesh placed by `transform`; with `additionalCompute`, hands
    /// the grid, the field and "collisionMargin" to it and `additionalKernel`.
    void createSDF(const engine::Transform& transform, engine::ComputeShader* additionalCompute,
                   int additionalKernel);
    /// `createSDF` when the field no longer fits the mesh: before the first build; when the grid settings
    /// (resolution, padding, allocation factor) or the scale of `transform` changed; or when the baker's
    /// `deformationVersion` advanced and a vertex of the bake's source (the skinned pose or the mesh's own
    /// vertices, in the object's space) moved more than `rebuildToleranceCells` cells since the build, the
    /// vertex count changed or the bake switched between the pose and the mesh. Otherwise
    /// keeps the field and hands it to `additionalCompute` with the rigid motion of `transform` since the
    /// build ("g_FieldFromWorld"), so the kernels move their query points into the field instead. Returns
    /// true when it built.
    bool updateSDF(const engine::Transform& transform, engine::ComputeShader* additionalCompute,
                   int additionalKernel);
    /// Sets the grid on `compute` and binds the field on `kernel` as "g_SignedDistanceField" and
    /// "g_SignedDistanceField_read_only".
    void sendValuesToCompute(engine::ComputeShader& compute, int kernel, const glm::vec3& origin,
                             float cellSize, int numCellsX, int numCellsY, int numCellsZ) const;
    /// Pushes the nodes of `verletNodes` out of the last field built, bringing their vertices in
    /// `furMeshBuffer` along. Does nothing before the first build or when the application is not playing.
    void collideWith(const engine::ComputeBuffer& verletNodes, const engine::ComputeBuffer& furMeshBuffer,
                     int vertexBufferStride);
    /// Releases the field; a later `createSDF` makes a new one.
    void dispose();

private:
    /// What the last build was made from.
    struct Build {
        bool valid = false;
        std::uint64_t deformationVersion = 0;
        glm::mat4 localToWorld{1.0f};
        glm::vec3 scale{1.0f};
        int resolution = 0;
        float padding = 0.0f;
        float allocation = 0.0f;
        SignedDistanceGrid grid;
        bool skinnedPose = false;
        /// The bake's source vertices in the object's space.
        std::vector<glm::vec3> positions;
    };

    /// The vertices of the bake's last source (the skinned pose, else the mesh) in the object's space.
    std::vector<glm::vec3> bakedSourcePositions() const;
    /// Whether the bake's source moved, since the build, by more than the tolerance or changed its vertex
    /// count or kind.
    bool deformedBeyondTolerance(const engine::Transform& transform) const;

    /// Logs once why no field can be built.
    void warnOnce(const std::string& text);
    /// Hands the built field to `compute` and `kernel` with the motion `fieldFromWorld`.
    void handOver(engine::ComputeShader& compute, int kernel, const glm::mat4& fieldFromWorld) const;

    Build built_;
    bool warned_ = false;
};

} // namespace PlumoGroomingTool
