/*
 * Builds the GPU resources of a fur asset and, once per rendered frame, carries the source mesh
 * through to drawable fur. `initialize()` builds in a fixed order, as later objects take buffers
 * and counts from earlier ones, and `clearResources()` undoes it before a rebuild. In a frame, the
 * baked mesh feeds the clump kernel, the clump points feed the strand kernel, and the simulation
 * then works on the shared fur vertex buffer. Culling runs last, so its verdict steers
 * `lateUpdate()` and the next frame's work. A changed asset id or the asset's `recreateAll` event
 * leads back to a full rebuild.
 */
#include "PlumoGroomingTool/runtime/FurRenderer.h"

#include "PlumoGroomingTool/authoring/FurCreator.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/CullAndSortController.h"
#include "PlumoGroomingTool/runtime/DefaultMaterialLoader.h"
#include "PlumoGroomingTool/runtime/ErrorLogger.h"
#include "PlumoGroomingTool/runtime/Extensions.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/MeshBaker.h"
#include "PlumoGroomingTool/runtime/RendererResources.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "PlumoGroomingTool/simulation/SDFCollider.h"
#include "PlumoGroomingTool/simulation/SDFColliderCommon.h"
#include "PlumoGroomingTool/simulation/VerletSimulation.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/gl/Graphics.h"

#include <chrono>
#include <glm/gtc/quaternion.hpp>

namespace PlumoGroomingTool {
namespace {

/// Size, on each axis, of the world bounds of the indirect fur draw: the fur is drawn wherever it is.
constexpr float INDIRECT_DRAW_BOUNDS_SIZE = 1000000.0f;

} // namespace

FurRenderer::FurRenderer() = default;
FurRenderer::~FurRenderer() = default;

// Keeps a renderer once found; while the object has none, every call repeats the lookup.
engine::Renderer* FurRenderer::CurrentRenderer() {
    if (!currentRenderer_) {
        currentRenderer_ = getComponent<engine::Renderer>();
    }
    return currentRenderer_.get();
}

void FurRenderer::awake() {
    ensureSettings();
}

// The motion settings are made together with new render settings. Existing render settings without
// motion settings are left that way, which is why the frame code tests that pointer before using
// it.
void FurRenderer::ensureSettings() {
    if (!furRendererSettings) {
        furRendererSettings = std::make_shared<FurRendererSettings>();
        furRendererSettings->verletSimulationSettings = std::make_shared<VerletSimulationSettings>();
    }
}

void FurRenderer::onEnable() {
    beginFrameSubscription_ = engine::RenderPipeline::beginFrameRendering().subscribe(
        [this](const std::vector<engine::Camera*>& cameras) { beginFrameRendering(cameras); });
    cameraPreRenderSubscription_ = engine::RenderPipeline::cameraPreRender().subscribe(
        [this](engine::Camera& camera) { cameraPreRender(camera); });
    initialize();
}

// The asset can outlive this component, and its event and both pipeline events hold callbacks on
// `this`, so all three are dropped before the resources go.
void FurRenderer::onDisable() {
    removeRecreateAllListener();
    engine::RenderPipeline::beginFrameRendering().unsubscribe(beginFrameSubscription_);
    engine::RenderPipeline::cameraPreRender().unsubscribe(cameraPreRenderSubscription_);
    clearResources();
}

void FurRenderer::onValidate() {
    if (!furContainer) {
        furContainer = std::make_shared<FurContainer>();
        // Taking over the id keeps `checkForNewFurContainer()` from treating the asset made here
        // as a swapped one, which would destroy the authoring component.
        currentFurContainerID = furContainer->id;
    }
    addRecreateAllListener();
}

// Unsubscribing first keeps the subscription single however often this runs; both `initialize()`
// and `onValidate()` call it. The asset subscribed on is remembered apart from `furContainer`,
// because that field may already point to another asset when the listener has to be removed.
void FurRenderer::addRecreateAllListener() {
    removeRecreateAllListener();
    if (furContainer) {
        recreateAllSubscription_ = furContainer->recreateAll.subscribe([this] { recreateAll(); });
        recreateAllSource_ = furContainer;
    }
}

// The source is held weakly, so listening does not keep a replaced asset alive. When the asset is
// already gone there is nothing to unsubscribe, and a second call does nothing.
void FurRenderer::removeRecreateAllListener() {
    if (auto source = recreateAllSource_.lock()) {
        source->recreateAll.unsubscribe(recreateAllSubscription_);
    }
    recreateAllSource_.reset();
}

// The camera list is ignored: the fur is updated for the frame as a whole, not per camera.
void FurRenderer::beginFrameRendering(const std::vector<engine::Camera*>& /*cameras*/) {
    if (engine::Application::isPlaying()) {
        updateAndRenderFur();
    }
}

// Comparing addresses with the one chosen camera keeps a frame with several cameras from stepping
// the simulation several times. When no camera can be resolved, the comparison is with null and no
// update starts here.
void FurRenderer::cameraPreRender(engine::Camera& camera) {
    if (engine::Application::isPlaying() && &camera == Extensions::getCamera(lodCamera.get())) {
        updateAndRenderFur();
    }
}

void FurRenderer::initialize() {
    RendererResources::ensureRegistered(ShaderID::FUR_RENDERER_CS_NAME);
    ensureSettings();
    // The baker comes before the distance field, which is handed the same baker and so works from
    // the same baked mesh.
    meshBaker = std::make_shared<MeshBaker>(
        gameObject(), RendererResources::instantiateComputeShader(ShaderID::MESH_BAKER_CS_NAME), false);
    sdfColliderCommon =
        std::make_shared<SDFColliderCommon>(engine::Ref<engine::Renderer>(CurrentRenderer()), meshBaker,
                                            furRendererSettings->verletSimulationSettings);
    loadDefaultMaterial();
    // Without an asset the baker, distance field and materials still exist, but there is no
    // simulation or culling controller; the per-frame code stays out through `isReadyToRender()`.
    if (!furContainer) {
        return;
    }
    addRecreateAllListener();
    furContainer->recreateCardMeshes();
    computeShader = RendererResources::instantiateComputeShader(ShaderID::FUR_RENDERER_CS_NAME);
    verticesCount = furContainer->getCombinedVerticesCount();
    verletSimulation = std::make_unique<VerletSimulation>(verticesCount, furRendererSettings);
    // The threshold itself does not warn: 128000 vertices pass silently, 128001 with alpha sorting
    // on are reported.
    if (furRendererSettings->isAlphaSortingEnabled && verticesCount > PerformanceWarningPolyCount) {
        engine::Log::warning("This FurRenderer has a high polygon count and ALPHA SORTING enabled. This is a "
                             "potential performance bottleneck.");
    }
    currentFurContainerID = furContainer->id;
    // The flag is raised before `update()` so that the asset is brought up to date here, ahead of
    // the renderer object that takes its index list.
    furContainer->NeedsUpdate = true;
    furContainer->recreateHairStrandsBuffers();
    furContainer->update();
    renderersController.createRendererObject(isHdrp, isUrp, motionVectorMaterial_, verticesCount,
                                             furContainer->TriangleIndexArray);

    // Stride and vertex buffer belong to the renderer object, so they can be read only after
    // `createRendererObject()`. The strand kernel, the simulation and the culling controller all
    // get this same buffer and must agree on the stride.
    const int stride = renderersController.getVertexBufferStride();
    const engine::ComputeBuffer& furMeshBuffer = renderersController.hairMeshBuffer;
    emptyFloatBuffer = engine::ComputeBuffer(1, sizeof(glm::vec4));
    if (computeShader) {
        updateFurMeshKernel = computeShader->findKernel(ShaderID::UPDATE_FUR_MESH_KERNEL);
        updateClumpsKernel = computeShader->findKernel(ShaderID::UPDATE_CLUMPS_POSITION_KERNEL);
        computeShader->setInt(ShaderID::FUR_MESH_BUFFER_STRIDE, stride);
        computeShader->setBuffer(updateFurMeshKernel, ShaderID::FUR_MESH_BUFFER, furMeshBuffer);
        computeShader->setBuffer(updateFurMeshKernel, ShaderID::CLUMP_POINTS_POSITION, emptyFloatBuffer);
    }
    verletSimulation->setFurMeshBuffer(furMeshBuffer, stride);
    // An empty index list leaves the controller null. Its users test for that and fall back to
    // level 0, no culling and the plain mesh renderer.
    if (renderersController.hairMesh->indexCount() > 0) {
        cullAndSortController =
            std::make_unique<CullAndSortController>(stride, renderersController.hairMesh->getIndexBuffer(),
                                                    furMeshBuffer, getTrianglesCount(), furRendererSettings);
    }
    ColliderHelper::setupCollidersBuffer(colliderBuffer, collidersStruct, sphereColliders, capsuleColliders);
}

// Every owned object is tested first, so this may run before `initialize()` or twice in a row.
// `dispose()` is called explicitly because the baker and the distance field are shared pointers:
// dropping this reference alone need not free what they hold.
void FurRenderer::clearResources() {
    if (meshBaker) {
        meshBaker->dispose();
        meshBaker.reset();
    }
    if (sdfColliderCommon) {
        sdfColliderCommon->dispose();
        sdfColliderCommon.reset();
    }
    if (verletSimulation) {
        verletSimulation->dispose();
        verletSimulation.reset();
    }
    if (cullAndSortController) {
        cullAndSortController->dispose();
        cullAndSortController.reset();
    }
    emptyFloatBuffer.release();
    colliderBuffer.release();
    colliderBuffer = {};
    renderersController.destroy();
    if (furContainer) {
        furContainer->disposeBuffers();
    }
}

void FurRenderer::recreateAll() {
    clearResources();
    initialize();
}

void FurRenderer::checkForNewFurContainer() {
    // Lets the game swap the fur by assigning `furContainer`: the next update sees the different
    // id and rebuilds, and `initialize()` stores the new id so the rebuild happens once. Clearing
    // the pointer triggers nothing here.
    if (furContainer && furContainer->id != currentFurContainerID) {
        // The authoring component edits the asset it was made for; another asset means it has to go.
        if (FurCreator* creator = getComponent<FurCreator>()) {
            engine::Object::destroyImmediate(*creator);
        }
        recreateAll();
    }
}

void FurRenderer::updateAndRenderFur() {
    using Clock = std::chrono::steady_clock;
    // Zeroed before any early way out, so a skipped frame does not show the times of an older one.
    lastStageTimes = {};
    // Must come before the resources are touched, since a rebuild replaces the baker, the
    // simulation and the culling controller used below.
    checkForNewFurContainer();
    engine::Camera* camera = Extensions::getCamera(lodCamera.get());
    if (camera == nullptr) {
        ErrorLogger::logNoCamera();
    } else if (isReadyToRender() && isNotPaused() &&
               !(cullAndSortController && cullAndSortController->IsCulled)) {
        // The same export flag goes to the baker, the shader matrices and the renderer setup, so
        // that all of them work in the same space within one frame.
        const bool createMeshPass = IsCreateMeshPass();
        auto start = Clock::now();
        meshBaker->bakeSkinnedMesh(createMeshPass);
        FurStageTimes::addSince(lastStageTimes.bake, start);
        // The collider switch is read from the renderer's shared settings even with per-layer
        // motion; the layers' own settings decide just whether anything moves. With no moving
        // strand the distance field would have no use, so its update is skipped.
        if (furRendererSettings->verletSimulationSettings &&
            furRendererSettings->verletSimulationSettings->isVerletColliderEnabled() &&
            atLeastOneLayerHasMotionEnabled()) {
            start = Clock::now();
            sdfColliderCommon->updateSDF(transform(), verletSimulation->compute.get(),
                                         verletSimulation->getKernel());
            FurStageTimes::addSince(lastStageTimes.distanceField, start);
        }
        furContainer->update();
        // This call can rebuild every resource when the compute shader is missing, hence the test
        // of the shader that follows it.
        passCommonValuesToCs();
        if (computeShader) {
            start = Clock::now();
            // Clump points have to be computed before the strand kernel, which reads them as the
            // target its strands are drawn to.
            furContainer->dispatchClumpsKernel(*computeShader, updateClumpsKernel, meshBaker->bakedMesh);
            FurStageTimes::addSince(lastStageTimes.clumps, start);
            dispatchStrandsKernel();
            renderersController.setupRenderers(createMeshPass, getMaterial(), transform().position(),
                                               CurrentRenderer(), isUrp, motionVectors);
            start = Clock::now();
            // Runs after the layer loop because the node buffer is shared by all layers and must
            // hold this frame's positions. Its time is added to the simulation's, on top of the
            // per-layer steps.
            collideWithOtherSDFColliders();
            FurStageTimes::addSince(lastStageTimes.verlet, start);
        }
    }
    activeLodCameraName = camera != nullptr ? camera->gameObject().name() : "";
    // Runs even when the stages above were skipped; otherwise fur culled in one frame would never
    // be tested again and could not come back. The baker exists whenever the controller does, as
    // both are made and cleared together.
    if (cullAndSortController && furContainer) {
        // Read before `update()` picks a new level, so the name shown is the level whose strand
        // scale this frame's vertices were built with.
        activeLodName = std::string(cullAndSortController->getCurrentLodName());
        cullAndSortController->update(camera, *furContainer, meshBaker->getObjectPosition());
        const FurStageTimes& culling = cullAndSortController->lastStageTimes;
        lastStageTimes.culling = culling.culling;
        lastStageTimes.sort = culling.sort;
        lastStageTimes.readback = culling.readback;
    } else {
        activeLodName.reset();
    }
}

// Sets the values that hold for all layers of the frame; `dispatchStrandsKernel()` adds those that
// differ per layer.
void FurRenderer::passCommonValuesToCs() {
    if (!computeShader) {
        // The event makes this renderer, and any other listener of the asset, rebuild. If the
        // shader still cannot be made, the frame goes on without it.
        furContainer->recreateAll.invoke();
        if (!computeShader) {
            return;
        }
    }
    const bool createMeshPass = IsCreateMeshPass();
    // For an export both matrices are the identity, which leaves the vertices in the object's own
    // space instead of moving them into the world.
    const glm::mat4 localToWorld = createMeshPass ? glm::mat4(1.0f) : transform().localToWorldMatrix();
    const glm::mat4 rotation = createMeshPass ? glm::mat4(1.0f) : glm::mat4_cast(transform().rotation());
    computeShader->setBuffer(updateFurMeshKernel, ShaderID::SOURCE_MESH, meshBaker->bakedMesh);
    computeShader->setMatrix(ShaderID::LOCAL_TO_WORLD_MATRIX, localToWorld);
    computeShader->setMatrix(ShaderID::OBJECT_ROTATION_MATRIX, rotation);
    computeShader->setFloat(ShaderID::DELTA_TIME, engine::Time::deltaTime());
    computeShader->setFloat(ShaderID::OBJECT_GLOBAL_SCALE,
                            Extensions::getValueFurthestFromOne(transform().lossyScale()));
    const int lod = cullAndSortController ? cullAndSortController->getCurrentLodIndex() : 0;
    const auto& lods = furContainer->furLods;
    // A level outside the list gives a scale of 1. With two levels, 0 and 1 use their
    // `strandsScale` and 2 gives 1.0; a negative level turns into a huge unsigned number and gives
    // 1.0 too.
    const float extraScale =
        static_cast<std::size_t>(lod) < lods.size() ? lods[static_cast<std::size_t>(lod)].strandsScale : 1.0f;
    computeShader->setFloat(ShaderID::EXTRA_SCALE, extraScale);
    verletSimulation->setupWind(*this);
    if (verletSimulation->compute) {
        ColliderHelper::setupColliderProperties(colliderBuffer, collidersStruct, sphereColliders,
                                                capsuleColliders, *verletSimulation->compute,
                                                verletSimulation->getKernel());
    }
}

// Layers lie one after another in the fur vertex buffer, in list order, and `start` is the running
// offset. With 100 strands on 8-vertex cards, the first layer fills vertices 0 to 799 and the
// second starts at 800. The order must match the one the index list was built in.
void FurRenderer::dispatchStrandsKernel() {
    engine::ComputeShader& shader = *computeShader;
    const engine::Camera* camera = Extensions::getCamera(lodCamera.get());
    const glm::vec3 cameraPosition = camera != nullptr ? camera->transform().position() : glm::vec3(0.0f);
    int start = 0;
    // Resizing keeps the records of existing layers. A new record has start -1, which equals no
    // real offset, so a new layer gets its attributes written the first time.
    strandAttributeSources_.resize(furContainer->layerStrandsList.size());
    for (std::size_t layerIndex = 0; layerIndex < furContainer->layerStrandsList.size(); ++layerIndex) {
        const auto& layer = furContainer->layerStrandsList[layerIndex];
        // Keywords persist on the shader between dispatches; without this, a layer with no clumps
        // would inherit the setting of the clumped layer before it.
        shader.disableKeyword(ShaderID::HAS_CLUMPS);
        const engine::ComputeBuffer clumpPoints = layer->getLastClumpModifierBuffer();
        if (layer->hasClumps() && clumpPoints.isValid()) {
            shader.setBuffer(updateFurMeshKernel, ShaderID::CLUMP_POINTS_POSITION, clumpPoints);
            shader.setBuffer(updateFurMeshKernel, ShaderID::CLUMP_ATTRACTION_CURVE,
                             layer->getLastClumpAttractionBuffer());
            shader.setInt(ShaderID::CLUMP_Y_COORDINATES, layer->cardMeshProperties.getCardMeshVerticesY());
            shader.enableKeyword(ShaderID::HAS_CLUMPS);
        }
        layer->passCardMeshPropertiesToComputeShader(updateFurMeshKernel, shader);
        const int strands = static_cast<int>(layer->hairStrandsBuffer.count());
        const int vertices = strands * layer->CardMesh()->vertexCount();
        shader.setInt(ShaderID::LAYER_VERTEX_START_INDEX, start);
        shader.setInt(ShaderID::LAYER_VERTICES_COUNT, vertices);
        // The kernel and the simulation get the same blend, so that the normals of still and
        // moving strands agree.
        const float normalPercent = getNormalPercent(*layer);
        shader.setFloat(ShaderID::SOURCE_MESH_NORMAL_TO_STRAND_NORMAL_PERCENT, normalPercent);
        // May be null when per-layer motion is on and the layer has no settings of its own; it is
        // passed on as it is.
        const VerletSimulationSettings* settings = getCurrentVerletSettings(*layer);
        verletSimulation->setupVerlet(shader, updateFurMeshKernel, settings);
        // When nothing the colours and texture coordinates depend on has changed, the kernel is
        // told to keep those already in the buffer. The check also stores the current inputs, so
        // it belongs directly with the dispatch it describes.
        shader.setKeyword(ShaderID::KEEP_STRAND_ATTRIBUTES,
                          strandAttributesUnchanged(layerIndex, *layer, start));
        auto begin = std::chrono::steady_clock::now();
        shader.dispatch(updateFurMeshKernel, CSThread::toCsGroups(vertices), 1, 1);
        FurStageTimes::addSince(lastStageTimes.strands, begin);
        begin = std::chrono::steady_clock::now();
        // The simulation takes its offset as `start / 2`, counting two vertices per node: a layer
        // starting at vertex 800 starts at node 400.
        verletSimulation->update(strands, layer->cardMeshProperties.getCardMeshVerticesY(), start / 2,
                                 cameraPosition, settings, normalPercent);
        FurStageTimes::addSince(lastStageTimes.verlet, begin);
        start += vertices;
    }
    // Switched off so that the last layer's choice does not stay on the shader after the loop.
    shader.disableKeyword(ShaderID::KEEP_STRAND_ATTRIBUTES);
}

bool FurRenderer::strandAttributesUnchanged(std::size_t layer, const HairStrandLayer& strands, int start) {
    // The strand buffer and the baked card are bound by `passCardMeshPropertiesToComputeShader` just before.
    const engine::ComputeBuffer card = strands.bakedCard();
    // Ids catch a replaced buffer, versions catch new content in the same one, and `start` catches
    // a shifted layer. If the layer before grows from 100 to 110 strands of 8 vertices, this one
    // moves from 800 to 880 and must be written again although its own buffers are the same. An
    // input added to those attributes in the kernel has to be added here too.
    const StrandAttributeSource current{
        strands.hairStrandsBuffer.id(), strands.hairStrandsBuffer.contentVersion(), card.id(),
        card.contentVersion(),          renderersController.hairMeshBuffer.id(),    start};
    const bool unchanged = strandAttributeSources_[layer] == current;
    strandAttributeSources_[layer] = current;
    return unchanged;
}

// Needs collision switched on in the renderer's shared settings, whatever the layers' own say.
// Empty entries in the collider list are skipped.
void FurRenderer::collideWithOtherSDFColliders() {
    const auto& settings = furRendererSettings->verletSimulationSettings;
    if (!settings || !settings->isSDFCollisionEnabled() || !sdfColliders) {
        return;
    }
    const engine::Bounds bounds = renderersController.getRendererBounds();
    const int stride = renderersController.getVertexBufferStride();
    for (const auto& collider : *sdfColliders) {
        if (collider) {
            collider->collideWith(verletSimulation->verletNodesBuffer, bounds,
                                  renderersController.hairMeshBuffer, stride);
        }
    }
}

void FurRenderer::lateUpdate() {
    // Not being ready does not by itself hide the fur: its renderer keeps its last state unless
    // the culling result says it is culled.
    if (!isReadyToRender()) {
        if (cullAndSortController && cullAndSortController->IsCulled) {
            renderersController.disableRenderer();
        }
        return;
    }
    if (cullAndSortController && cullAndSortController->IsCulled) {
        renderersController.disableRenderer();
    } else if (furRendererSettings->isAlphaSortingEnabled && cullAndSortController) {
        // The sorted triangles are drawn with arguments from the culling controller, which holds
        // the count left after culling. The mesh renderer is switched off afterwards, or the fur
        // would be drawn twice.
        engine::Graphics::drawMeshInstancedIndirect(
            renderersController.hairMesh, 0, material,
            engine::Bounds(glm::vec3(0.0f), glm::vec3(INDIRECT_DRAW_BOUNDS_SIZE)),
            cullAndSortController->RenderMeshArguments, 0, gameObject().layer());
        renderersController.disableRenderer();
    } else {
        renderersController.enableRenderer();
    }
}

void FurRenderer::loadDefaultMaterial() {
    DefaultMaterialLoader::loadDefaultMaterial(isHdrp, isUrp, material, windMaterial_, motionVectorMaterial_,
                                               materialPostfix, CurrentRenderer());
}

void FurRenderer::recreateMaterial() {
    material.reset();
    loadDefaultMaterial();
}

std::shared_ptr<engine::Material> FurRenderer::getMaterial() const {
    return drawWindContribution ? windMaterial_ : material;
}

// Replaces the distance field alone and reuses the current baker. The settings are ensured first
// because they are dereferenced for the new one.
void FurRenderer::recreateSdfCollider() {
    if (sdfColliderCommon) {
        sdfColliderCommon->dispose();
    }
    ensureSettings();
    sdfColliderCommon =
        std::make_shared<SDFColliderCommon>(engine::Ref<engine::Renderer>(CurrentRenderer()), meshBaker,
                                            furRendererSettings->verletSimulationSettings);
}

engine::Sequence FurRenderer::recreateOnObjectDuplication() {
    co_await engine::endOfFrame();
    // The copied fields still refer to the original's renderer objects. They must be forgotten
    // before `recreateAll()`, whose `clearResources()` destroys what the controller holds and
    // would take the original's fur with it.
    renderersController.clearObjects();
    recreateAll();
}

// Refreshes culling and level of detail without baking or simulating, so it can be used between
// fur updates.
void FurRenderer::updateLod() {
    if (cullAndSortController && furContainer && meshBaker) {
        cullAndSortController->update(Extensions::getCamera(lodCamera.get()), *furContainer,
                                      meshBaker->getObjectPosition());
    }
}

// Three indices make a triangle and a remainder is dropped: 600 indices give 200, 601 also give
// 200.
int FurRenderer::getTrianglesCount() const {
    return furContainer ? static_cast<int>(static_cast<double>(furContainer->TriangleIndexArray.size()) / 3.0)
                        : 0;
}

bool FurRenderer::isReadyToRender() {
    const engine::Renderer* renderer = CurrentRenderer();
    // An object without a renderer counts as visible, and an export ignores visibility so that it
    // works for an object no camera sees.
    if (renderer != nullptr && !renderer->isVisible() && !IsCreateMeshPass()) {
        return false;
    }
    return areResourcesReadyToRender();
}

// The per-frame code dereferences the asset and the settings without further tests, relying on
// this having returned true.
bool FurRenderer::areResourcesReadyToRender() const {
    return furContainer && !furContainer->layerStrandsList.empty() && furRendererSettings &&
           renderersController.isReady();
}

// A frame time of 0 skips baking and simulation, but `lateUpdate()` does not ask, so paused fur
// stays on screen in its last shape.
bool FurRenderer::isNotPaused() {
    return engine::Time::deltaTime() > 0.0f;
}

// With per-layer motion one moving layer is enough, and a layer without settings counts as still.
// Otherwise the shared settings decide alone and the layers' own switches are ignored.
bool FurRenderer::atLeastOneLayerHasMotionEnabled() const {
    if (!furRendererSettings->perLayerMotionSettings) {
        const auto& settings = furRendererSettings->verletSimulationSettings;
        return settings && settings->enableMovement;
    }
    for (const auto& layer : furContainer->layerStrandsList) {
        if (layer->verletSimulationSettings && layer->verletSimulationSettings->enableMovement) {
            return true;
        }
    }
    return false;
}

float FurRenderer::getNormalPercent(const HairStrandLayer& layer) const {
    return furRendererSettings->perLayerNormals ? layer.sourceMeshNormalToStrandNormalPercent
                                                : furRendererSettings->sourceMeshNormalToStrandNormalPercent;
}

const VerletSimulationSettings* FurRenderer::getCurrentVerletSettings(const HairStrandLayer& layer) const {
    return furRendererSettings->perLayerMotionSettings ? layer.verletSimulationSettings.get()
                                                       : furRendererSettings->verletSimulationSettings.get();
}

} // namespace PlumoGroomingTool
