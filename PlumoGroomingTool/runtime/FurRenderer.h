#pragma once

#include "PlumoGroomingTool/runtime/FurRendererSettings.h"
#include "PlumoGroomingTool/runtime/FurStageTimes.h"
#include "PlumoGroomingTool/runtime/PlumoRenderersController.h"
#include "PlumoGroomingTool/simulation/ColliderHelper.h"
#include "PlumoGroomingTool/simulation/ColliderStruct.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "engine/gpu/ComputeBuffer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Camera;
class ComputeShader;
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

/// Draws a fur asset on the object that carries its source mesh (a skinned mesh renderer, or a mesh filter
/// with a mesh renderer). Every rendered frame it bakes the source mesh, runs the clump kernel and one strand
/// kernel per layer into the vertex buffer of a hidden fur mesh, steps the strand simulation and its
/// collisions, and lets the culling controller cull, thin and sort the fur's triangles; the fur mesh is then
/// drawn by its own mesh renderer, or indirectly when alpha sorting is on.
///
/// The game drives it through `material` (colour texture "_MainColorTexture" and shave mask
/// "_ShaveTexture") and `furRendererSettings` (wind and motion); changes take effect at the next rendered
/// frame. The fur updates once per frame: at the render pipeline's begin-frame event under a scriptable
/// pipeline, else just before the level-of-detail camera renders.
class FurRenderer : public engine::Component {
public:
    /// Inspector fold-out flags; nothing at run time reads them.
    struct HeadersExpanded {
        ///@{
        /// Fold-out state of one inspector section.
        bool isMainExpanded = true;
        bool isMovementExpanded = false;
        bool isNormalExpanded = false;
        bool isStrandShapeExpanded = false;
        bool isWindExpanded = false;
        bool isColliderExpanded = false;
        bool isLodExpanded = false;
        ///@}
    };

    /// Fur vertices above which alpha sorting is reported as a likely bottleneck.
    static constexpr int PerformanceWarningPolyCount = 128000;

    FurRenderer();
    ~FurRenderer() override;

    /// Camera for level of detail and culling; when none, the main camera, else the current one.
    engine::Ref<engine::Camera> lodCamera;
    /// Material of the fur (the pipeline's default fur material when none is set).
    std::shared_ptr<engine::Material> material;
    /// Authoring view that draws with the wind material instead of `material`.
    bool drawWindContribution = false;
    /// Private copy of the compute shader "ProceduralFurSetup", made at initialisation.
    std::shared_ptr<engine::ComputeShader> computeShader;
    /// The fur asset.
    std::shared_ptr<FurContainer> furContainer;
    /// Render, wind and motion settings (made when missing).
    std::shared_ptr<FurRendererSettings> furRendererSettings;
    /// Whether the fur writes motion vectors.
    bool motionVectors = true;
    /// Inspector fold-out flags.
    HeadersExpanded headerExpanded;
    /// Suffix of the default material names.
    std::string materialPostfix = "Strands";
    ///@{
    /// Which render pipeline is active, set at every material load.
    bool isHdrp = false;
    bool isUrp = false;
    ///@}
    ///@{
    /// Sphere and capsule colliders of the strands.
    ColliderHelper::SphereColliders sphereColliders;
    ColliderHelper::CapsuleColliders capsuleColliders;
    ///@}
    /// Other meshes the strands collide with.
    std::optional<std::vector<engine::Ref<SDFCollider>>> sdfColliders;
    ///@{
    /// Name of the level-of-detail camera ("" without one) and of the current level, for display.
    std::string activeLodCameraName;
    std::optional<std::string> activeLodName;
    ///@}

    /// Owner of the hidden fur mesh and its renderer objects.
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

    /// The source object's own renderer, looked up on first need (null when it has none).
    engine::Renderer* CurrentRenderer();
    ///@{
    /// Set only while the fur is exported to a static mesh.
    bool IsCreateMeshPass() const { return isCreateMeshPass_; }
    void setIsCreateMeshPass(bool value) { isCreateMeshPass_ = value; }
    ///@}

    /// Makes the settings when missing (so the game can write them before the first frame).
    void awake() override;
    /// Subscribes to the render pipeline's begin-frame and camera pre-render events, then `initialize()`.
    void onEnable() override;
    /// Stops listening to the asset's `recreateAll`, unsubscribes both events, `clearResources()`.
    void onDisable() override;
    /// The draw decision, from the culling result of the previous rendered frame.
    void lateUpdate() override;

    /// After an edit (the authoring tools call it): gives the renderer a new asset when it has none, then
    /// `addRecreateAllListener()`.
    void onValidate();
    /// Listens to the assigned asset's `recreateAll` event, once.
    void addRecreateAllListener();
    /// While playing: `updateAndRenderFur()`.
    void beginFrameRendering(const std::vector<engine::Camera*>& cameras);
    /// While playing, for the level-of-detail camera: `updateAndRenderFur()`.
    void cameraPreRender(engine::Camera& camera);
    /// Builds the baker, the distance field, the materials and, with an asset, every fur resource.
    void initialize();
    /// Releases everything `initialize()` made.
    void clearResources();
    /// `clearResources()` then `initialize()`.
    void recreateAll();
    /// The per-frame pipeline: bake, clumps, strands per layer, simulation and collisions, culling.
    void updateAndRenderFur();
    /// Per-frame values of the fur compute shader and the simulation's wind and colliders.
    void passCommonValuesToCs();
    /// One strand dispatch and one simulation step per layer.
    void dispatchStrandsKernel();
    /// The render pipeline's default fur and motion-vector materials, seeded from the source renderer.
    void loadDefaultMaterial();
    /// Empties `material`, then `loadDefaultMaterial()`.
    void recreateMaterial();
    /// The wind material while `drawWindContribution` is set, else `material`.
    std::shared_ptr<engine::Material> getMaterial() const;
    /// A new distance field of the source mesh.
    void recreateSdfCollider();
    /// For a renderer copied with its object: at the end of the frame, forgets (not destroys) the copied
    /// renderer objects, then `recreateAll()`.
    engine::Sequence recreateOnObjectDuplication();
    /// The culling controller's level of detail for the level-of-detail camera.
    void updateLod();
    /// Triangles of the asset's index list (0 without one).
    int getTrianglesCount() const;
    /// Card vertices of the asset (`verticesCount`).
    int getVerticesCount() const { return verticesCount; }
    /// The source renderer is visible (or the fur is exported) and the resources are ready.
    bool isReadyToRender();
    /// An asset with at least one layer, the settings and the fur object exist.
    bool areResourcesReadyToRender() const;
    /// The frame time is above 0.
    static bool isNotPaused();
    /// Whether any strand moves: the renderer's motion settings, or any layer's own with per-layer motion.
    bool atLeastOneLayerHasMotionEnabled() const;
    /// The layer's own normal blend with per-layer normals, else the renderer's.
    float getNormalPercent(const HairStrandLayer& layer) const;
    /// The layer's own motion settings with per-layer motion, else the renderer's.
    const VerletSimulationSettings* getCurrentVerletSettings(const HairStrandLayer& layer) const;
    /// Does nothing at run time.
    void forceUpdateOnStart() {}

private:
    void ensureSettings();
    /// Rebuilds everything when the assigned asset's `id` differs from the one the resources were built for.
    void checkForNewFurContainer();
    /// Pushes the simulated nodes out of every assigned distance-field collider.
    void collideWithOtherSDFColliders();
    /// Stops listening to the asset `recreateAll` was subscribed on.
    void removeRecreateAllListener();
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

    /// Material used while `drawWindContribution` is set; emptied at every material load.
    std::shared_ptr<engine::Material> windMaterial_;
    /// Material of the motion-vector object.
    std::shared_ptr<engine::Material> motionVectorMaterial_;
    engine::Ref<engine::Renderer> currentRenderer_;
    bool isCreateMeshPass_ = false;
    int beginFrameSubscription_ = 0;
    int cameraPreRenderSubscription_ = 0;
    std::weak_ptr<FurContainer> recreateAllSource_;
    int recreateAllSubscription_ = 0;
};

} // namespace PlumoGroomingTool
