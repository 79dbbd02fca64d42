/*
 * Ties the engine's component callbacks to the lifetime and per-frame run of the fur pipeline.
 * Enabling the component builds the resources, the render events run the update while the
 * application plays, and the late update chooses between the fur's own renderer and an indirect
 * draw. Both sides read the culling controller's `IsCulled` flag, so culled fur is neither
 * simulated nor drawn. A swapped asset, or the current asset's own event, leads to a full teardown
 * and rebuild.
 */
#include "PlumoGroomingTool/runtime/FurRenderer.h"

#include "PlumoGroomingTool/authoring/FurCreator.h"
#include "PlumoGroomingTool/runtime/CullAndSortController.h"
#include "PlumoGroomingTool/runtime/DefaultMaterialLoader.h"
#include "PlumoGroomingTool/runtime/ErrorLogger.h"
#include "PlumoGroomingTool/runtime/Extensions.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/MeshBaker.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/gl/Graphics.h"

namespace PlumoGroomingTool {
namespace {

/// Size, on each axis, of the world bounds of the indirect fur draw: the fur is drawn wherever it is.
constexpr float INDIRECT_DRAW_BOUNDS_SIZE = 1000000.0f;

} // namespace

FurRenderer::FurRenderer() = default;
FurRenderer::~FurRenderer() = default;

engine::Renderer* FurRenderer::CurrentRenderer() {
    // A failed lookup leaves the reference empty, so an object without a renderer is searched
    // again on each call.
    if (!currentRenderer_) {
        currentRenderer_ = getComponent<engine::Renderer>();
    }
    return currentRenderer_.get();
}

void FurRenderer::awake() {
    ensureSettings(modelSize(gameObject()));
}

void FurRenderer::onEnable() {
    // Both callbacks capture `this`, so the returned ids must be kept until `onDisable()` gives
    // them back.
    beginFrameSubscription_ = engine::RenderPipeline::beginFrameRendering().subscribe(
        [this](const std::vector<engine::Camera*>& cameras) { beginFrameRendering(cameras); });
    cameraPreRenderSubscription_ = engine::RenderPipeline::cameraPreRender().subscribe(
        [this](engine::Camera& camera) { cameraPreRender(camera); });
    initialize();
}

void FurRenderer::onDisable() {
    removeRecreateAllListener();
    engine::RenderPipeline::beginFrameRendering().unsubscribe(beginFrameSubscription_);
    engine::RenderPipeline::cameraPreRender().unsubscribe(cameraPreRenderSubscription_);
    clearResources();
}

void FurRenderer::onValidate() {
    if (!furContainer) {
        furContainer = std::make_shared<FurContainer>();
        // Recording the id here keeps `checkForNewFurContainer()` from taking the fresh asset for
        // a swap and rebuilding.
        currentFurContainerID = furContainer->id;
    }
    addRecreateAllListener();
}

void FurRenderer::addRecreateAllListener() {
    // `onValidate()` and `initialize()` both come here; dropping the earlier subscription first
    // keeps one rebuild per event.
    removeRecreateAllListener();
    if (furContainer) {
        recreateAllSubscription_ = furContainer->recreateAll.subscribe([this] { recreateAll(); });
        // The subscription id is only meaningful to this asset, so the asset is remembered
        // separately: `furContainer` may be reassigned before the unsubscribe.
        recreateAllSource_ = furContainer;
    }
}

void FurRenderer::removeRecreateAllListener() {
    // The weak reference does not keep the asset alive; once the asset is gone, so is its event,
    // and only the reference needs resetting.
    if (auto source = recreateAllSource_.lock()) {
        source->recreateAll.unsubscribe(recreateAllSubscription_);
    }
    recreateAllSource_.reset();
}

void FurRenderer::beginFrameRendering(const std::vector<engine::Camera*>& /*cameras*/) {
    if (engine::Application::isPlaying()) {
        updateAndRenderFur();
    }
}

void FurRenderer::cameraPreRender(engine::Camera& camera) {
    if (engine::Application::isPlaying() && &camera == Extensions::getCamera(lodCamera.get())) {
        updateAndRenderFur();
    }
}

void FurRenderer::initialize() {
    createSourceResources(gameObject(), CurrentRenderer());
    // Must precede `createFurResources()`, which takes the motion-vector material and the pipeline
    // flags this call fills in. It also runs without an asset, so the materials exist before one
    // is assigned.
    loadDefaultMaterial();
    if (!furContainer) {
        return;
    }
    addRecreateAllListener();
    createFurResources(motionVectorMaterial_, isHdrp_, isUrp_);
}

void FurRenderer::recreateAll() {
    clearResources();
    initialize();
}

void FurRenderer::checkForNewFurContainer() {
    // Assets are compared by id, not by pointer. Clearing `furContainer` triggers nothing here,
    // and the resources stay until another teardown.
    if (furContainer && furContainer->id != currentFurContainerID) {
        // The authoring component edits the asset it was made for; another asset means it has to go.
        if (FurCreator* creator = getComponent<FurCreator>()) {
            engine::Object::destroyImmediate(*creator);
        }
        recreateAll();
    }
}

void FurRenderer::updateAndRenderFur() {
    // Stage times accumulate by addition, so two layers taking 0.4 and 0.6 ms read 1.0; without
    // this reset the previous update's times would be added too.
    lastStageTimes = {};
    // Comes before the readiness test so that a swapped asset is rebuilt first and this frame's
    // update already uses its resources.
    checkForNewFurContainer();
    engine::Camera* camera = Extensions::getCamera(lodCamera.get());
    if (camera == nullptr) {
        ErrorLogger::logNoCamera();
    } else if (isReadyToRender() && isNotPaused() &&
               !(cullAndSortController && cullAndSortController->IsCulled)) {
        updateFur({.camera = camera,
                   .createMeshPass = IsCreateMeshPass(),
                   .material = getMaterial(),
                   .sourceRenderer = CurrentRenderer(),
                   .isUrp = isUrp_,
                   .motionVectors = motionVectors});
    }
    activeLodCameraName = camera != nullptr ? camera->gameObject().name() : "";
    // Sits outside the branch above, so culling is also evaluated while the fur is culled or
    // paused, which lets skipped fur be found visible again. The camera may be null here.
    if (cullAndSortController && furContainer) {
        activeLodName = std::string(cullAndSortController->getCurrentLodName());
        updateCulling(camera);
    } else {
        activeLodName.reset();
    }
}

void FurRenderer::lateUpdate() {
    if (!isReadyToRender()) {
        // Fur that is not ready keeps its renderer's current state unless it is culled.
        if (cullAndSortController && cullAndSortController->IsCulled) {
            renderersController.disableRenderer();
        }
        return;
    }
    if (cullAndSortController && cullAndSortController->IsCulled) {
        renderersController.disableRenderer();
    } else if (furRendererSettings->isAlphaSortingEnabled && cullAndSortController) {
        engine::Graphics::drawMeshInstancedIndirect(
            renderersController.hairMesh, 0, material,
            engine::Bounds(glm::vec3(0.0f), glm::vec3(INDIRECT_DRAW_BOUNDS_SIZE)),
            cullAndSortController->RenderMeshArguments, 0, gameObject().layer());
        // The indirect draw has already submitted the fur mesh; leaving the renderer on would draw
        // it a second time.
        renderersController.disableRenderer();
    } else {
        renderersController.enableRenderer();
    }
}

void FurRenderer::loadDefaultMaterial() {
    DefaultMaterialLoader::loadDefaultMaterial(isHdrp_, isUrp_, material, windMaterial_,
                                               motionVectorMaterial_, materialPostfix, CurrentRenderer());
}

void FurRenderer::recreateMaterial() {
    // The default fur material is used only when none is set, so the current one has to be dropped
    // first.
    material.reset();
    loadDefaultMaterial();
}

std::shared_ptr<engine::Material> FurRenderer::getMaterial() const {
    return drawWindContribution ? windMaterial_ : material;
}

void FurRenderer::recreateSdfCollider() {
    FurPipeline::recreateSdfCollider(CurrentRenderer());
}

engine::Sequence FurRenderer::recreateOnObjectDuplication() {
    co_await engine::endOfFrame();
    // Has to come before `recreateAll()`, whose `clearResources()` would otherwise still act on
    // the copied objects.
    renderersController.clearObjects();
    recreateAll();
}

void FurRenderer::updateLod() {
    if (cullAndSortController && furContainer && meshBaker) {
        cullAndSortController->update(Extensions::getCamera(lodCamera.get()), *furContainer,
                                      meshBaker->getObjectPosition());
    }
}

bool FurRenderer::isReadyToRender() {
    const engine::Renderer* renderer = CurrentRenderer();
    // An object without a renderer passes this test, and an export pass ignores visibility, so a
    // mesh can be exported while its source is off screen.
    if (renderer != nullptr && !renderer->isVisible() && !IsCreateMeshPass()) {
        return false;
    }
    return areResourcesReadyToRender();
}

bool FurRenderer::areResourcesReadyToRender() const {
    return furContainer && !furContainer->layerStrandsList.empty() && furRendererSettings &&
           renderersController.isReady();
}

bool FurRenderer::isNotPaused() {
    // At a frame time of 0 the update is skipped, while 0.016 lets it run; drawing in
    // `lateUpdate()` does not depend on this.
    return engine::Time::deltaTime() > 0.0f;
}

} // namespace PlumoGroomingTool
