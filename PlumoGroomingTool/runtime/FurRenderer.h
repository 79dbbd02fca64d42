#pragma once

#include "PlumoGroomingTool/runtime/FurPipeline.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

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

/// Draws a fur asset on the object that carries its source mesh (a skinned mesh renderer, or a mesh filter
/// with a mesh renderer): the engine component over `FurPipeline`. Every rendered frame it runs the
/// pipeline (bake, clumps, strands, simulation, culling) into the vertex buffer of a hidden fur mesh, which
/// is then drawn by its own mesh renderer, or indirectly when alpha sorting is on.
///
/// The game drives it through `material` (colour texture "_MainColorTexture" and shave mask
/// "_ShaveTexture") and `furRendererSettings` (wind and motion); changes take effect at the next rendered
/// frame. The fur updates once per frame: at the render pipeline's begin-frame event under a scriptable
/// pipeline, else just before the level-of-detail camera renders.
class FurRenderer : public engine::Component, public FurPipeline {
public:
    FurRenderer();
    ~FurRenderer() override;

    /// Camera for level of detail and culling; when none, the main camera, else the current one.
    engine::Ref<engine::Camera> lodCamera;
    /// Material of the fur (the pipeline's default fur material when none is set).
    std::shared_ptr<engine::Material> material;
    /// Authoring view that draws with the wind material instead of `material`.
    bool drawWindContribution = false;
    /// Whether the fur writes motion vectors.
    bool motionVectors = true;
    /// Suffix of the default material names.
    std::string materialPostfix = "Strands";
    ///@{
    /// Name of the level-of-detail camera ("" without one) and of the current level, for display.
    std::string activeLodCameraName;
    std::optional<std::string> activeLodName;
    ///@}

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
    /// `clearResources()` (everything `initialize()` made) then `initialize()`.
    void recreateAll();
    /// The per-frame pipeline: bake, clumps, strands per layer, simulation and collisions, culling.
    void updateAndRenderFur();
    /// A new distance field of the source mesh.
    void recreateSdfCollider();
    /// The render pipeline's default fur and motion-vector materials, seeded from the source renderer.
    void loadDefaultMaterial();
    /// Empties `material`, then `loadDefaultMaterial()`.
    void recreateMaterial();
    /// The wind material while `drawWindContribution` is set, else `material`.
    std::shared_ptr<engine::Material> getMaterial() const;
    /// For a renderer copied with its object: at the end of the frame, forgets (not destroys) the copied
    /// renderer objects, then `recreateAll()`.
    engine::Sequence recreateOnObjectDuplication();
    /// The culling controller's level of detail for the level-of-detail camera.
    void updateLod();
    /// The source renderer is visible (or the fur is exported) and the resources are ready.
    bool isReadyToRender();
    /// An asset with at least one layer, the settings and the fur object exist.
    bool areResourcesReadyToRender() const;
    /// The frame time is above 0.
    static bool isNotPaused();

private:
    /// Rebuilds everything when the assigned asset's `id` differs from the one the resources were built for.
    void checkForNewFurContainer();
    /// Stops listening to the asset `recreateAll` was subscribed on.
    void removeRecreateAllListener();

    /// Material used while `drawWindContribution` is set; emptied at every material load.
    std::shared_ptr<engine::Material> windMaterial_;
    /// Material of the motion-vector object.
    std::shared_ptr<engine::Material> motionVectorMaterial_;
    engine::Ref<engine::Renderer> currentRenderer_;
    bool isCreateMeshPass_ = false;
    /// Which render pipeline is active, set at every material load.
    bool isHdrp_ = false;
    bool isUrp_ = false;
    int beginFrameSubscription_ = 0;
    int cameraPreRenderSubscription_ = 0;
    std::weak_ptr<FurContainer> recreateAllSource_;
    int recreateAllSubscription_ = 0;
};

} // namespace PlumoGroomingTool
