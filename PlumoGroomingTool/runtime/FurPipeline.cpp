/*
 * Grows and moves the fur of one source mesh by feeding compute kernels that share a single fur
 * vertex buffer. The source mesh is baked first, clump and strand kernels turn the baked mesh into
 * card vertices, the simulation steps those strands, and the culling controller then works on the
 * index buffer of the same fur mesh. Source resources have to exist before fur resources, because
 * the asset is checked against the baked source mesh and the per-frame code reaches through the
 * source object and the baker. Layers lie back to back in the vertex buffer in asset order, so a
 * running start index links each layer's strand dispatch to its simulation step. Settings are
 * shared with the simulation, the distance field and the culling controller.
 */
#include "PlumoGroomingTool/runtime/FurPipeline.h"

#include "PlumoGroomingTool/runtime/AssetBinding.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/CullAndSortController.h"
#include "PlumoGroomingTool/runtime/Extensions.h"
#include "PlumoGroomingTool/runtime/FurAssetFormat.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurLodProperties.h"
#include "PlumoGroomingTool/runtime/MeshBaker.h"
#include "PlumoGroomingTool/runtime/RendererResources.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "PlumoGroomingTool/simulation/SDFCollider.h"
#include "PlumoGroomingTool/simulation/SDFColliderCommon.h"
#include "PlumoGroomingTool/simulation/VerletSimulation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkinnedMeshRenderer.h"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

namespace PlumoGroomingTool {

// Defined here, where VerletSimulation and CullAndSortController are complete types: the header
// only forward-declares them, and destroying a std::unique_ptr needs the full type.
FurPipeline::FurPipeline() = default;
FurPipeline::~FurPipeline() = default;

// Fills gaps only: settings that already exist keep their values, whatever size is passed. Code
// that dereferences furRendererSettings relies on this having run.
void FurPipeline::ensureSettings(float modelSize) {
    if (!furRendererSettings) {
        furRendererSettings = FurRendererSettings::forModelSize(modelSize);
    }
    // Settings made without motion settings still get gravity and wind.
    if (!furRendererSettings->verletSimulationSettings) {
        furRendererSettings->verletSimulationSettings = VerletSimulationSettings::forModelSize(modelSize);
    }
}

// A mesh filter wins over a skinned renderer when the object has both. Bounds of size (1, 2, 2)
// have a diagonal of 3, so with a world scale of (1, 2, 0.5) the result is 3 × 2 = 6.
float FurPipeline::modelSize(engine::GameObject& source) {
    std::shared_ptr<engine::Mesh> mesh;
    if (const auto* filter = source.getComponent<engine::MeshFilter>()) {
        mesh = filter->sharedMesh();
    } else if (const auto* skinned = source.getComponent<engine::SkinnedMeshRenderer>()) {
        mesh = skinned->sharedMesh();
    }
    // An empty mesh has no meaningful bounds, so it counts as reference-sized like a missing one.
    if (!mesh || mesh->vertexCount() == 0) {
        return VerletSimulationSettings::kReferenceModelSize;
    }
    // Absolute values keep mirrored objects right: a scale of (-2, 1, 1) counts as 2, where a
    // plain maximum would give 1.
    const glm::vec3 scale = glm::abs(source.transform().lossyScale());
    return glm::length(mesh->bounds().size()) * std::max({scale.x, scale.y, scale.z});
}

// The order matters: the distance field is handed both the motion settings and the baker, so
// ensureSettings and the baker come before it. The baker is shared, so one baked mesh serves the
// field and the fur kernels.
void FurPipeline::createSourceResources(engine::GameObject& source, engine::Renderer* sourceRenderer) {
    RendererResources::ensureRegistered(ShaderID::FUR_RENDERER_CS_NAME);
    ensureSettings(modelSize(source));
    source_ = source;
    meshBaker = std::make_shared<MeshBaker>(
        source, RendererResources::instantiateComputeShader(ShaderID::MESH_BAKER_CS_NAME), false);
    sdfColliderCommon =
        std::make_shared<SDFColliderCommon>(engine::Ref<engine::Renderer>(sourceRenderer), meshBaker,
                                            furRendererSettings->verletSimulationSettings);
}

// Settings must already exist, since they are dereferenced without a check. Both early exits come
// before any resource is built, so a refused asset leaves only its id recorded.
bool FurPipeline::createFurResources(std::shared_ptr<engine::Material> motionVectorMaterial, bool isHdrp,
                                     bool isUrp) {
    if (!furContainer) {
        return false;
    }
    currentFurContainerID = furContainer->id; // a refused asset is not tried again every frame
    if (const std::string fault = assetFault(); !fault.empty()) {
        engine::Log::error(fmt::format("The fur asset is not drawn: {}.", fault));
        return false;
    }
    // Card meshes come before the vertex count, which multiplies each layer's card vertices by its
    // strands: 1000 strands of 8 vertices plus 500 of 6 give 11000. That count then sizes both the
    // simulation and the fur mesh.
    furContainer->recreateCardMeshes();
    computeShader = RendererResources::instantiateComputeShader(ShaderID::FUR_RENDERER_CS_NAME);
    verticesCount = furContainer->getCombinedVerticesCount();
    verletSimulation = std::make_unique<VerletSimulation>(verticesCount, furRendererSettings);
    if (furRendererSettings->isAlphaSortingEnabled && verticesCount > PerformanceWarningPolyCount) {
        engine::Log::warning("This FurRenderer has a high polygon count and ALPHA SORTING enabled. This is a "
                             "potential performance bottleneck.");
    }
    // FurContainer::update() rebuilds only while this flag is set. It has to run before
    // createRendererObject, which takes the finished TriangleIndexArray.
    furContainer->NeedsUpdate = true;
    furContainer->recreateHairStrandsBuffers();
    furContainer->update();
    renderersController.createRendererObject(isHdrp, isUrp, std::move(motionVectorMaterial), verticesCount,
                                             furContainer->TriangleIndexArray);

    // The stride and vertex buffer are read only now because createRendererObject sets up the fur
    // mesh they belong to. The strand kernel, the simulation and the culling controller all get
    // this same buffer, so their views of the vertex layout agree.
    const int stride = renderersController.getVertexBufferStride();
    const engine::ComputeBuffer& furMeshBuffer = renderersController.hairMeshBuffer;
    emptyFloatBuffer = engine::ComputeBuffer(1, sizeof(glm::vec4));
    if (computeShader) {
        updateFurMeshKernel = computeShader->findKernel(ShaderID::UPDATE_FUR_MESH_KERNEL);
        updateClumpsKernel = computeShader->findKernel(ShaderID::UPDATE_CLUMPS_POSITION_KERNEL);
        computeShader->setInt(ShaderID::FUR_MESH_BUFFER_STRIDE, stride);
        computeShader->setBuffer(updateFurMeshKernel, ShaderID::FUR_MESH_BUFFER, furMeshBuffer);
        computeShader->setBuffer(updateFurMeshKernel, ShaderID::CARD_BOUNDS,
                                 renderersController.cardBoundsBuffer);
        // Starting binding only: dispatchStrandsKernel replaces it with real clump points when it
        // meets a layer that has them.
        computeShader->setBuffer(updateFurMeshKernel, ShaderID::CLUMP_POINTS_POSITION, emptyFloatBuffer);
    }
    verletSimulation->setFurMeshBuffer(furMeshBuffer, stride);
    verletSimulation->setCardBounds(renderersController.cardBoundsBuffer);
    // Without indices there is nothing to cull or sort, so the controller stays null;
    // updateCulling and passCommonValuesToCs test for that.
    if (renderersController.hairMesh->indexCount() > 0) {
        cullAndSortController =
            std::make_unique<CullAndSortController>(stride, renderersController.hairMesh->getIndexBuffer(),
                                                    furMeshBuffer, getTrianglesCount(), furRendererSettings);
        cullAndSortController->setCardBounds(renderersController.cardBoundsBuffer);
    }
    ColliderHelper::setupCollidersBuffer(colliderBuffer, collidersStruct, sphereColliders, capsuleColliders);
    return true;
}

// The caller must have checked furContainer. The memory limit is tested first because it needs
// only the asset; the match with the model needs a source mesh and is skipped while there is none.
std::string FurPipeline::assetFault() const {
    if (std::string fault = FurAssetFormat::footprintFault(*furContainer); !fault.empty()) {
        return fault;
    }
    if (meshBaker && meshBaker->sourceMesh) {
        return AssetBinding::furFault(*furContainer, *meshBaker->sourceMesh);
    }
    return {};
}

// Works from a partly built state, such as source resources without fur resources, because each
// owned object is tested before disposal and reset afterwards. The asset and the settings stay
// assigned, so the resources can be created again from them.
void FurPipeline::clearResources() {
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

// Each stage feeds the next: the clump kernel reads the baked mesh, the strand kernel reads the
// clump points, and the other colliders act on simulated nodes. Moving a stage earlier would make
// it work on the previous frame's data. The source, baker, asset and simulation must exist.
void FurPipeline::updateFur(const FurFrame& frame) {
    using Clock = std::chrono::steady_clock;
    engine::Transform& transform = source_->transform();
    auto start = Clock::now();
    if (frame.bakeMeshVertices) {
        meshBaker->bakeMesh(frame.createMeshPass);
    } else {
        meshBaker->bakeSkinnedMesh(frame.createMeshPass);
    }
    FurStageTimes::addSince(lastStageTimes.bake, start);
    // The field is refreshed only when strands can both collide and move. The collider switch is
    // read from the renderer's own motion settings even when motion is set per layer; only the
    // movement test looks at the layers.
    if (furRendererSettings->verletSimulationSettings &&
        furRendererSettings->verletSimulationSettings->isVerletColliderEnabled() &&
        atLeastOneLayerHasMotionEnabled()) {
        start = Clock::now();
        sdfColliderCommon->updateSDF(transform, verletSimulation->compute.get(),
                                     verletSimulation->getKernel());
        FurStageTimes::addSince(lastStageTimes.distanceField, start);
    }
    // May replace strand buffers and the index list, so it precedes the calls that bind or count
    // them.
    furContainer->update();
    passCommonValuesToCs(frame.createMeshPass);
    // Tested after passCommonValuesToCs because that call can raise recreateAll, whose listeners
    // may have supplied a shader by now.
    if (computeShader) {
        start = Clock::now();
        furContainer->dispatchClumpsKernel(*computeShader, updateClumpsKernel, meshBaker->bakedMesh);
        FurStageTimes::addSince(lastStageTimes.clumps, start);
        dispatchStrandsKernel(frame.camera);
        renderersController.setupRenderers(frame.createMeshPass, frame.material, transform.position(),
                                           frame.sourceRenderer, frame.isUrp, frame.motionVectors);
        start = Clock::now();
        // Comes after every layer has been simulated, since it works on the whole node buffer at
        // once. Its time is booked under the simulation stage.
        collideWithOtherSDFColliders();
        FurStageTimes::addSince(lastStageTimes.verlet, start);
    }
}

void FurPipeline::updateCulling(const engine::Camera* camera) {
    if (!cullAndSortController || !furContainer) {
        return;
    }
    // The other distance-field colliders push vertices without moving their cards' bounds.
    cullAndSortController->setCardCulling(!pushedByOtherSDFColliders());
    // Measured again on each call, so rescaling the object at run time moves the distances with
    // it. A model of size 4 against the reference of 2 gives 2, so a level that starts at 10
    // begins at 20.
    cullAndSortController->distanceScale = modelSize(*source_) / FurLodProperties::kReferenceModelSize;
    cullAndSortController->update(camera, *furContainer, meshBaker->getObjectPosition());
    const FurStageTimes& culling = cullAndSortController->lastStageTimes;
    // Copied field by field so that the bake, clump, strand and simulation times written by
    // updateFur survive.
    lastStageTimes.culling = culling.culling;
    lastStageTimes.sort = culling.sort;
    lastStageTimes.readback = culling.readback;
}

void FurPipeline::passCommonValuesToCs(bool createMeshPass) {
    if (!computeShader) {
        // Asks listening renderers to rebuild, then looks again, since a listener may have created
        // the shader during the call. If there is still none, no values are passed this frame.
        furContainer->recreateAll.invoke();
        if (!computeShader) {
            return;
        }
    }
    const engine::Transform& transform = source_->transform();
    // An export uses identity matrices so the vertices stay in the object's own space instead of
    // having its placement written into them.
    const glm::mat4 localToWorld = createMeshPass ? glm::mat4(1.0f) : transform.localToWorldMatrix();
    const glm::mat4 rotation = createMeshPass ? glm::mat4(1.0f) : glm::mat4_cast(transform.rotation());
    computeShader->setBuffer(updateFurMeshKernel, ShaderID::SOURCE_MESH, meshBaker->bakedMesh);
    computeShader->setMatrix(ShaderID::LOCAL_TO_WORLD_MATRIX, localToWorld);
    computeShader->setMatrix(ShaderID::OBJECT_ROTATION_MATRIX, rotation);
    computeShader->setFloat(ShaderID::DELTA_TIME, engine::Time::deltaTime());
    computeShader->setFloat(ShaderID::OBJECT_GLOBAL_SCALE,
                            Extensions::getValueFurthestFromOne(transform.lossyScale()));
    const int lod = cullAndSortController ? cullAndSortController->getCurrentLodIndex() : 0;
    const auto& lods = furContainer->furLods;
    // An asset without level rows, or an index past the last row, falls back to a scale of 1. A
    // negative index would too, since the cast turns it into a huge unsigned value.
    const float extraScale =
        static_cast<std::size_t>(lod) < lods.size() ? lods[static_cast<std::size_t>(lod)].strandsScale : 1.0f;
    computeShader->setFloat(ShaderID::EXTRA_SCALE, extraScale);
    computeShader->setFloat(ShaderID::STRANDS_WIDTH_SCALE,
                            cullAndSortController ? cullAndSortController->strandsWidthScale() : 1.0f);
    verletSimulation->setupWind(*furRendererSettings);
    if (verletSimulation->compute) {
        ColliderHelper::setupColliderProperties(colliderBuffer, collidersStruct, sphereColliders,
                                                capsuleColliders, *verletSimulation->compute,
                                                verletSimulation->getKernel());
    }
}

// Layers must be visited in asset order, because the fur mesh's index list assumes the same vertex
// ranges. If layer 0 has 100 strands of 8 vertices, it fills vertices 0 to 799 and layer 1 starts
// at 800.
void FurPipeline::dispatchStrandsKernel(const engine::Camera* camera) {
    engine::ComputeShader& shader = *computeShader;
    const glm::vec3 cameraPosition = camera != nullptr ? camera->transform().position() : glm::vec3(0.0f);
    int start = 0;
    // Entries survive between frames so that inputs can be compared. New ones carry a start of -1,
    // which no layer has, so a layer's first dispatch writes its attributes in full.
    strandAttributeSources_.resize(furContainer->layerStrandsList.size());
    for (std::size_t layerIndex = 0; layerIndex < furContainer->layerStrandsList.size(); ++layerIndex) {
        const auto& layer = furContainer->layerStrandsList[layerIndex];
        // Keywords stay set on the shader between dispatches; without this, a layer without clumps
        // would inherit the state of a clumped layer before it.
        shader.disableKeyword(ShaderID::HAS_CLUMPS);
        const engine::ComputeBuffer clumpPoints = layer->getLastClumpModifierBuffer();
        // A layer whose clump buffer is not valid is dispatched as unclumped rather than with an
        // unusable binding.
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
        const float normalPercent = getNormalPercent(*layer);
        shader.setFloat(ShaderID::SOURCE_MESH_NORMAL_TO_STRAND_NORMAL_PERCENT, normalPercent);
        const VerletSimulationSettings* settings = getCurrentVerletSettings(*layer);
        verletSimulation->setupVerlet(shader, updateFurMeshKernel, settings);
        // Decided per layer and set before the dispatch, so one edited layer rewrites its colours
        // and texture coordinates while the others keep theirs.
        shader.setKeyword(ShaderID::KEEP_STRAND_ATTRIBUTES,
                          strandAttributesUnchanged(layerIndex, *layer, start));
        auto begin = std::chrono::steady_clock::now();
        shader.dispatch(updateFurMeshKernel, CSThread::toCsGroups(vertices), 1, 1);
        FurStageTimes::addSince(lastStageTimes.strands, begin);
        begin = std::chrono::steady_clock::now();
        // Runs after this layer's strand dispatch, so the step meets this frame's vertices. The
        // simulation holds one node per two vertices, hence the halved offset: a layer starting at
        // vertex 800 starts at node 400.
        verletSimulation->update(strands, layer->cardMeshProperties.getCardMeshVerticesY(), start / 2,
                                 cameraPosition, settings, normalPercent);
        FurStageTimes::addSince(lastStageTimes.verlet, begin);
        start += vertices;
    }
    // Cleared after the last layer so the setting cannot leak into a later use of the shader.
    shader.disableKeyword(ShaderID::KEEP_STRAND_ATTRIBUTES);
}

// Call once per layer and dispatch: the current inputs are stored even when they differ, so a
// second call would report them as unchanged before the kernel had written them.
bool FurPipeline::strandAttributesUnchanged(std::size_t layer, const HairStrandLayer& strands, int start) {
    // The strand buffer and the baked card are bound by `passCardMeshPropertiesToComputeShader` just before.
    const engine::ComputeBuffer card = strands.bakedCard();
    // An id catches a replaced buffer and a content version catches an edit in place. The fur mesh
    // id and the start are included because a new mesh or a shifted layer has not received these
    // attributes at that position.
    const StrandAttributeSource current{
        strands.hairStrandsBuffer.id(), strands.hairStrandsBuffer.contentVersion(), card.id(),
        card.contentVersion(),          renderersController.hairMeshBuffer.id(),    start};
    const bool unchanged = strandAttributeSources_[layer] == current;
    strandAttributeSources_[layer] = current;
    return unchanged;
}

// Unset references in the list do not count, so a list holding only empty slots leaves card
// culling on.
bool FurPipeline::pushedByOtherSDFColliders() const {
    const auto& settings = furRendererSettings->verletSimulationSettings;
    return settings && settings->isSDFCollisionEnabled() && sdfColliders &&
           std::ranges::any_of(*sdfColliders,
                               [](const auto& collider) { return static_cast<bool>(collider); });
}

void FurPipeline::collideWithOtherSDFColliders() {
    if (!pushedByOtherSDFColliders()) {
        return;
    }
    // Bounds and stride are read once and shared by the colliders, which act in list order; a
    // later one meets nodes already moved by those before it.
    const engine::Bounds bounds = renderersController.getRendererBounds();
    const int stride = renderersController.getVertexBufferStride();
    for (const auto& collider : *sdfColliders) {
        if (collider) {
            collider->collideWith(verletSimulation->verletNodesBuffer, bounds,
                                  renderersController.hairMeshBuffer, stride);
        }
    }
}

// Reuses the existing baker, so createSourceResources must have run. Settings still missing here
// are made for the reference size, as no model is measured.
void FurPipeline::recreateSdfCollider(engine::Renderer* sourceRenderer) {
    if (sdfColliderCommon) {
        sdfColliderCommon->dispose();
    }
    ensureSettings();
    sdfColliderCommon =
        std::make_shared<SDFColliderCommon>(engine::Ref<engine::Renderer>(sourceRenderer), meshBaker,
                                            furRendererSettings->verletSimulationSettings);
}

// Three indices make a triangle, so 36 indices give 12.
int FurPipeline::getTrianglesCount() const {
    return furContainer ? static_cast<int>(static_cast<double>(furContainer->TriangleIndexArray.size()) / 3.0)
                        : 0;
}

// With per-layer motion the renderer's own settings are ignored, and a layer without settings
// counts as still. One moving layer is enough to return true.
bool FurPipeline::atLeastOneLayerHasMotionEnabled() const {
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

float FurPipeline::getNormalPercent(const HairStrandLayer& layer) const {
    return furRendererSettings->perLayerNormals ? layer.sourceMeshNormalToStrandNormalPercent
                                                : furRendererSettings->sourceMeshNormalToStrandNormalPercent;
}

// The pointer is borrowed from the layer or the renderer settings and can be null, for example
// when a layer has no motion settings of its own.
const VerletSimulationSettings* FurPipeline::getCurrentVerletSettings(const HairStrandLayer& layer) const {
    return furRendererSettings->perLayerMotionSettings ? layer.verletSimulationSettings.get()
                                                       : furRendererSettings->verletSimulationSettings.get();
}

} // namespace PlumoGroomingTool
