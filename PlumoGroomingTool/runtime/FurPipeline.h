#pragma once

#include "PlumoGroomingTool/runtime/FurRendererSettings.h"
#include "PlumoGroomingTool/runtime/FurStageTimes.h"
#include "PlumoGroomingTool/runtime/PlumoRenderersController.h"
#include "PlumoGroomingTool/simulation/ColliderHelper.h"
#include "PlumoGroomingTool/simulation/ColliderStruct.h"
#include "PlumoGroomingTool/simulation/VerletSimulationSettings.h"
#include "engine/core/Ref.h"
#include "engine/gpu/ComputeBuffer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Camera;
class ComputeShader;
class GameObject;
class Material;
class Renderer;
} // namespace engine

namespace PlumoGroomingTool {

class CullAndSortController;
class FurContainer;
class HairStrandLayer;
class MeshBaker;
class SDFCollider;
class SDFColliderCommon;
class VerletSimulation;
class VerletSimulationSettings;

/// What one fur update reads from the one who drives it, besides the pipeline's own state.
struct FurFrame {
    /// Camera the cards face and the culling and level of detail use (none: no camera-dependent work).
    const engine::Camera* camera = nullptr;
    /// The fur is being exported to a static mesh: identity placement and the source mesh's own vertices.
    bool createMeshPass = false;
    /// Bake the source mesh's vertices every update (a mesh its owner poses by writing the vertices), not
    /// only for a skinned renderer or an export.
    bool bakeMeshVertices = false;
    /// Material the fur object draws with; without one the fur object is not set up this frame.
    std::shared_ptr<engine::Material> material;
    /// The source object's renderer, whose bounds, layer and rendering layers the fur object follows.
    const engine::Renderer* sourceRenderer = nullptr;
    /// The universal pipeline is active (no motion-vector object).
    bool isUrp = false;
    /// The fur writes motion vectors.
    bool motionVectors = true;
};

/// The fur pipeline of one source mesh: every update it bakes the source mesh, runs the clump kernel and
/// one strand kernel per layer into the vertex buffer of the fur mesh, steps the strand simulation and its
/// collisions, and lets the culling controller cull, thin and sort the fur's triangles in place on the fur
/// mesh's index buffer.
///
/// `FurRenderer` is the engine component over it; `HostedFur` drives it for a host engine's own mesh.
/// Resources exist from `createSourceResources` / `createFurResources` to `clearResources`.
class FurPipeline {
public:
    /// Fur vertices above which alpha sorting is reported as a likely bottleneck.
    static constexpr int PerformanceWarningPolyCount = 128000;

    FurPipeline();
    ~FurPipeline();
    FurPipeline(const FurPipeline&) = delete;
    FurPipeline& operator=(const FurPipeline&) = delete;

    /// Private copy of the compute shader "ProceduralFurSetup", made with the fur resources.
    std::shared_ptr<engine::ComputeShader> computeShader;
    /// The fur asset.
    std::shared_ptr<FurContainer> furContainer;
    /// Render, wind and motion settings (made when missing).
    std::shared_ptr<FurRendererSettings> furRendererSettings;
    ///@{
    /// Sphere and capsule colliders of the strands.
    ColliderHelper::SphereColliders sphereColliders;
    ColliderHelper::CapsuleColliders capsuleColliders;
    ///@}
    /// Other meshes the strands collide with.
    std::optional<std::vector<engine::Ref<SDFCollider>>> sdfColliders;

    /// Owner of the fur mesh and its renderer objects.
    PlumoRenderersController renderersController;
    /// One 16-byte record bound as "clumpPointsPosition", so the strand kernel always has a buffer there.
    engine::ComputeBuffer emptyFloatBuffer;
    /// Baker of the source mesh.
    std::shared_ptr<MeshBaker> meshBaker;
    /// Distance field of the source mesh.
    std::shared_ptr<SDFColliderCommon> sdfColliderCommon;
    /// Strand simulation.
    std::unique_ptr<VerletSimulation> verletSimulation;
    /// Combined card-vertex count of the asset.
    int verticesCount = 0;
    ///@{
    /// Indices of the kernels "UpdateFurMeshKernel" and "UpdateClumpsPositionKernel".
    int updateFurMeshKernel = -1;
    int updateClumpsKernel = -1;
    ///@}
    /// `id` of the asset the resources were built for.
    int currentFurContainerID = 0;
    /// Culling, level of detail and sorting; none when the fur mesh has no triangles.
    std::unique_ptr<CullAndSortController> cullAndSortController;
    ///@{
    /// Packed sphere and capsule colliders.
    engine::ComputeBuffer colliderBuffer;
    std::vector<ColliderStruct> collidersStruct;
    ///@}
    /// Stage times of the last fur update (all zero for a frame without one).
    FurStageTimes lastStageTimes;

    /// Makes the settings when missing (`FurRendererSettings::forModelSize`), and their motion settings when
    /// missing (`VerletSimulationSettings::forModelSize`), for a model of size `modelSize` (`modelSize()`).
    void ensureSettings(float modelSize = VerletSimulationSettings::kReferenceModelSize);
    /// The world size of `source`'s mesh: the diagonal of its bounds times the object's largest scale;
    /// `VerletSimulationSettings::kReferenceModelSize` without a mesh.
    static float modelSize(engine::GameObject& source);
    /// The baker and the distance field of `source`'s mesh; `sourceRenderer` is its renderer, if any.
    void createSourceResources(engine::GameObject& source, engine::Renderer* sourceRenderer);
    /// With an asset: the card meshes, the fur compute shader, the simulation, the strand buffers, the fur
    /// mesh and its objects, the culling controller and the collider buffer. False without an asset, and
    /// false with an error logged, making nothing, for an asset it cannot draw: one that would take more
    /// memory than `FurAssetFormat::MAX_FOOTPRINT_BYTES` or that was made for another model than the source
    /// mesh (`AssetBinding::furFault`).
    bool createFurResources(std::shared_ptr<engine::Material> motionVectorMaterial, bool isHdrp, bool isUrp);
    /// Releases everything the two `create` calls made.
    void clearResources();
    /// The kernels of one frame: bake, distance field, clumps, strands per layer with their simulation
    /// steps, and the distance-field colliders. The caller checks that the fur is ready and not culled.
    void updateFur(const FurFrame& frame);
    /// Culling, level of detail and sorting for `camera`, at distances scaled by the source's world size
    /// (`modelSize` over `FurLodProperties::kReferenceModelSize`); stage times into `lastStageTimes`.
    void updateCulling(const engine::Camera* camera);
    /// Per-frame values of the fur compute shader and the simulation's wind and colliders.
    void passCommonValuesToCs(bool createMeshPass);
    /// One strand dispatch and one simulation step per layer.
    void dispatchStrandsKernel(const engine::Camera* camera);
    /// A new distance field of the source mesh.
    void recreateSdfCollider(engine::Renderer* sourceRenderer);
    /// Triangles of the asset's index list (0 without one).
    int getTrianglesCount() const;
    /// Card vertices of the asset (`verticesCount`).
    int getVerticesCount() const { return verticesCount; }
    /// Whether any strand moves: the renderer's motion settings, or any layer's own with per-layer motion.
    bool atLeastOneLayerHasMotionEnabled() const;
    /// The layer's own normal blend with per-layer normals, else the renderer's.
    float getNormalPercent(const HairStrandLayer& layer) const;
    /// The layer's own motion settings with per-layer motion, else the renderer's.
    const VerletSimulationSettings* getCurrentVerletSettings(const HairStrandLayer& layer) const;

private:
    /// Why the asset cannot be drawn on the source mesh, or an empty string.
    std::string assetFault() const;
    /// Pushes the simulated nodes out of every assigned distance-field collider.
    void collideWithOtherSDFColliders();
    /// True when the other distance-field colliders push the fur's vertices this frame.
    bool pushedByOtherSDFColliders() const;
    /// Whether the fur mesh still holds what the strand kernel last wrote of `layer`'s colours and texture
    /// coordinates at vertex `start`; remembers the layer's current inputs.
    bool strandAttributesUnchanged(std::size_t layer, const HairStrandLayer& strands, int start);

    /// What the strand kernel's colours and texture coordinates of one layer were written from.
    struct StrandAttributeSource {
        std::uint64_t strands = 0;
        std::uint64_t strandsVersion = 0;
        std::uint64_t card = 0;
        std::uint64_t cardVersion = 0;
        std::uint64_t furMesh = 0;
        int start = -1;
        bool operator==(const StrandAttributeSource&) const = default;
    };
    std::vector<StrandAttributeSource> strandAttributeSources_;
    /// The object whose mesh the fur grows on.
    engine::Ref<engine::GameObject> source_;
};

} // namespace PlumoGroomingTool
