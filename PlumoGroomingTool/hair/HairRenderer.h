#pragma once

#include "PlumoGroomingTool/runtime/FurRendererSettings.h"
#include "PlumoGroomingTool/runtime/PlumoRenderersController.h"
#include "PlumoGroomingTool/simulation/ColliderHelper.h"
#include "PlumoGroomingTool/simulation/ColliderStruct.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/gpu/ComputeBuffer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine {
class Camera;
class ComputeShader;
class Material;
class Renderer;
class Texture2D;
} // namespace engine

namespace PlumoGroomingTool {

class HairContainer;
class MeshBaker;
class SDFCollider;
class SDFColliderCommon;

/// Draws a curve-hair asset on the object that carries it: every strand point becomes two vertices of a thin
/// strip in a hidden strip mesh, written by one dispatch of "AllInOneKernel" per rendered frame that places
/// the points (on the skinned source mesh, or fixed in the object's space), steps and collides them while
/// playing, and writes the strips. Can sit beside a `FurRenderer` on the same object.
///
/// It updates once per rendered frame, at the render pipeline's begin-frame event under a scriptable
/// pipeline, else just before the level-of-detail camera renders, in play mode and outside it.
class HairRenderer : public engine::Component {
public:
    /// Inspector fold-out flags; nothing at run time reads them.
    struct HeadersExpanded {
        /// Main settings.
        bool isMainExpanded = true;
        /// Motion settings.
        bool isMovementExpanded = false;
        /// Colliders.
        bool isColliderExpanded = false;
    };

    /// A renderer without an asset.
    HairRenderer();
    /// Its resources are released by `onDisable`.
    ~HairRenderer() override;

    /// The curve-hair asset.
    std::shared_ptr<HairContainer> hairContainer;
    /// Camera whose position the strips face; when none, the main camera, else the current one.
    engine::Ref<engine::Camera> lodCamera;
    /// Material of the strips (the pipeline's default fur material with the "Strands" postfix when none).
    std::shared_ptr<engine::Material> material;
    /// Wind and motion settings (made at initialisation when missing).
    std::shared_ptr<FurRendererSettings> settings;
    /// Sphere colliders of the points.
    ColliderHelper::SphereColliders sphereColliders;
    /// Capsule colliders of the points.
    ColliderHelper::CapsuleColliders capsuleColliders;
    /// Other meshes the points collide with.
    std::optional<std::vector<engine::Ref<SDFCollider>>> sdfColliders;
    /// Whether the strips write motion vectors.
    bool motionVectors = true;
    /// The universal pipeline is active, set at every material load.
    bool isUrp = false;
    /// Inspector fold-out flags.
    HeadersExpanded headerExpanded;

    /// Points × 48 bytes (`HairStrandPointStruct`), bound as "hairStrandPoints".
    engine::ComputeBuffer hairStrandPointsBuffer;
    /// Points × 64 bytes (`VerletNode`), bound as "verletNodes".
    engine::ComputeBuffer verletNodesBuffer;
    /// `pointsPerStrand` width samples.
    engine::ComputeBuffer strandShapeBuffer;
    /// The asset's point colours, 16 bytes each (alpha 1), bound as "hairStrandColors"; one zero entry when
    /// the asset has none.
    engine::ComputeBuffer hairStrandColorsBuffer;
    /// Private copy of the compute shader "HairRenderer".
    std::shared_ptr<engine::ComputeShader> hairRendererCompute;
    /// Index of "AllInOneKernel".
    int allInOneKernel = -1;
    /// Material of the motion-vector object.
    std::shared_ptr<engine::Material> motionVectorMaterial;
    /// Baker of the source mesh (skinned assets only).
    std::shared_ptr<MeshBaker> meshBaker;
    /// Distance field of the source mesh (skinned assets only).
    std::shared_ptr<SDFColliderCommon> sdfColliderCommon;
    /// Packed sphere and capsule colliders.
    engine::ComputeBuffer colliderBuffer;
    /// The records of `colliderBuffer`.
    std::vector<ColliderStruct> collidersStruct;
    /// Owner of the strip mesh and its hidden renderer objects.
    PlumoRenderersController renderersController;
    /// `id` of the asset the resources were built for.
    int hairContainerID = 0;

    /// The object's own renderer, looked up on first need (null when it has none).
    engine::Renderer* CurrentRenderer();

    /// `initialize()`; while playing, reports unassigned collider slots; subscribes to the render
    /// pipeline's begin-frame and camera pre-render events.
    void onEnable() override;
    /// `clearResources()`, then unsubscribes both events.
    void onDisable() override;
    /// `checkForHairContainer()`.
    void update() override;

    /// When the asset's `id` differs from `hairContainerID`: destroys any `FurCreator` on the object at once
    /// and rebuilds everything.
    void checkForHairContainer();
    /// `updateAndRenderHair()`.
    void beginFrameRendering(const std::vector<engine::Camera*>& cameras);
    /// `updateAndRenderHair()` when `camera` is the level-of-detail camera.
    void cameraPreRender(engine::Camera& camera);
    /// Builds the baker and distance field (skinned), the materials, the buffers, the kernel and the strip
    /// mesh for the asset; nothing without an asset, and nothing (with an error) for an asset without whole
    /// strands of 2 to 256 points or a skinned asset on an object without a mesh.
    void initialize();
    /// The per-frame dispatch: renderer set-up, bake, values, colliders, wind, keywords, "AllInOneKernel",
    /// collisions with other distance fields.
    void updateAndRenderHair();
    /// Releases everything `initialize()` made; a renderer that stays active builds it again on its next
    /// frame.
    void clearResources();
    /// `clearResources()` then `initialize()`.
    void recreate();
    /// A new distance field of the source mesh (skinned assets only).
    void recreateSdfCollider();
    /// Refills the width samples after the asset's shape curve changed.
    void rebuildShapeBuffer();
    /// The asset's `strandsWidth` w: w up to 0.0025, above it (w − 0.0025) × 15 + 0.0025.
    float getStrandsWidth() const;
    /// The pipeline's default strip material (postfix "Strands") and motion-vector material, seeded from
    /// the object's renderer; materials already assigned are kept.
    void loadDefaultMaterial();
    /// Pushes the nodes out of every assigned distance-field collider.
    void collideWithOtherSDFColliders();

private:
    /// Releases what `initialize()` made without asking for a rebuild.
    void releaseResources();
    /// Hands the wind distortion texture of `compute` to the GL source as texels, uploaded again only when
    /// the texture or its contents change.
    void bindWindTexels(engine::ComputeShader& compute);

    /// The wind distortion texture's texels, and which texture and contents they hold.
    engine::ComputeBuffer windTexels_;
    const engine::Texture2D* windTexture_ = nullptr;
    std::uint64_t windTextureVersion_ = 0;
    /// A one-value field bound until the source mesh's own field is, so the GL source always has one.
    engine::ComputeBuffer emptyField_;
    engine::Ref<engine::Renderer> currentRenderer_;
    bool rebuildPending_ = false;
    int beginFrameSubscription_ = 0;
    int cameraPreRenderSubscription_ = 0;
};

} // namespace PlumoGroomingTool
