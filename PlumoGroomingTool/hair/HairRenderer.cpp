/*
 * Owns the GPU resources of one curve-hair asset and drives the compute kernel that works on its
 * simulation nodes and strip mesh. Enabling builds the resources and subscribes to the render
 * pipeline, whose callbacks lead to one shared step: bake the skinned mesh, set the kernel's
 * inputs, dispatch, then let other colliders act on the buffers. The per-frame update only watches
 * for a changed asset id and rebuilds on one. Clearing raises a pending flag that makes the next
 * render step build instead of draw, while a null compute shader or a negative kernel index makes
 * that step do nothing.
 */
#include "PlumoGroomingTool/hair/HairRenderer.h"

#include "PlumoGroomingTool/Shader/HairProperty.h"
#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "PlumoGroomingTool/Shader/VerletProperty.h"
#include "PlumoGroomingTool/authoring/FurCreator.h"
#include "PlumoGroomingTool/hair/HairContainer.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/CullAndSortController.h"
#include "PlumoGroomingTool/runtime/DefaultMaterialLoader.h"
#include "PlumoGroomingTool/runtime/DuplicateCleaner.h"
#include "PlumoGroomingTool/runtime/ErrorLogger.h"
#include "PlumoGroomingTool/runtime/Extensions.h"
#include "PlumoGroomingTool/runtime/FurMeshCreator.h"
#include "PlumoGroomingTool/runtime/MeshBaker.h"
#include "PlumoGroomingTool/runtime/RendererResources.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "PlumoGroomingTool/simulation/SDFCollider.h"
#include "PlumoGroomingTool/simulation/SDFColliderCommon.h"
#include "PlumoGroomingTool/simulation/VerletNode.h"
#include "PlumoGroomingTool/simulation/VerletSimulation.h"
#include "PlumoGroomingTool/simulation/VerletSimulationSettings.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

namespace PlumoGroomingTool {

namespace {

/// Width above which the asset's width is stretched, and by how much.
constexpr float WIDTH_THRESHOLD = 0.0025f;
constexpr float WIDTH_MULTIPLIER = 15.0f;
/// Blend of the source normal into the strip's, for settings made here.
constexpr float DEFAULT_NORMAL_PERCENT = 0.9f;

} // namespace

HairRenderer::HairRenderer() = default;
HairRenderer::~HairRenderer() = default;

// Looks the component up on first use and keeps it; `loadDefaultMaterial` looks it up afresh on
// each rebuild. The result may be null when the object has no renderer.
engine::Renderer* HairRenderer::CurrentRenderer() {
    if (!currentRenderer_) {
        currentRenderer_ = getComponent<engine::Renderer>();
    }
    return currentRenderer_.get();
}

void HairRenderer::onEnable() {
    initialize();
    // Missing colliders matter only once the simulation runs, and `updateAndRenderHair` enables
    // that in play mode alone, so nothing is logged while editing.
    if (engine::Application::isPlaying() &&
        !ColliderHelper::collidersAssigned(sphereColliders, capsuleColliders)) {
        ErrorLogger::logNoColliders();
    }
    // The callbacks capture `this`, so the subscriptions have to be given back in `onDisable`; one
    // left behind could call into a destroyed component.
    beginFrameSubscription_ = engine::RenderPipeline::beginFrameRendering().subscribe(
        [this](const std::vector<engine::Camera*>& cameras) { beginFrameRendering(cameras); });
    cameraPreRenderSubscription_ = engine::RenderPipeline::cameraPreRender().subscribe(
        [this](engine::Camera& camera) { cameraPreRender(camera); });
    DuplicateCleaner::checkDuplicates();
}

// Clearing also raises the pending flag, but it is `onEnable` that rebuilds, since no render
// callback arrives once both subscriptions are gone.
void HairRenderer::onDisable() {
    clearResources();
    engine::RenderPipeline::beginFrameRendering().unsubscribe(beginFrameSubscription_);
    engine::RenderPipeline::cameraPreRender().unsubscribe(cameraPreRenderSubscription_);
}

void HairRenderer::update() {
    checkForHairContainer();
}

void HairRenderer::checkForHairContainer() {
    // Comparing ids catches another asset being assigned as well as `regenerateID` on the same
    // one. An asset that `initialize` rejects has its id recorded too, so its error is not logged
    // again on every update.
    if (hairContainer && hairContainer->id != hairContainerID) {
        // An authoring component on the object edits the asset it was made for; another asset means it goes.
        if (FurCreator* creator = getComponent<FurCreator>()) {
            engine::Object::destroyImmediate(*creator);
        }
        recreate();
    }
}

void HairRenderer::beginFrameRendering(const std::vector<engine::Camera*>& /*cameras*/) {
    updateAndRenderHair();
}

void HairRenderer::cameraPreRender(engine::Camera& camera) {
    // Other cameras are ignored: the position sent to the kernel is the one of this same camera.
    if (&camera == Extensions::getCamera(lodCamera.get())) {
        updateAndRenderHair();
    }
}

// Builds everything the render step needs, in dependency order: settings, asset checks, mesh
// baker, material, then buffers and kernel bindings. It does not free earlier resources, which is
// why `recreate` clears first. On an early return the compute shader stays unset after a clear,
// and the render step draws nothing.
void HairRenderer::initialize() {
    // Lowered before any check can fail, so a failed setup is not tried again on every rendered
    // frame.
    rebuildPending_ = false;
    if (!hairContainer) {
        return;
    }
    RendererResources::ensureRegistered(HairProperty::HAIR_RENDERER_CS_NAME);
    // Only settings created here get the default normal blend; settings that were assigned keep
    // their own value and at most gain the missing simulation part.
    if (!settings) {
        settings = std::make_shared<FurRendererSettings>();
        settings->verletSimulationSettings = std::make_shared<VerletSimulationSettings>();
        settings->sourceMeshNormalToStrandNormalPercent = DEFAULT_NORMAL_PERCENT;
    }
    if (!settings->verletSimulationSettings) {
        settings->verletSimulationSettings = std::make_shared<VerletSimulationSettings>();
    }
    // Recorded before validation, so that `checkForHairContainer` treats this asset as handled
    // even if it is refused below.
    hairContainerID = hairContainer->id;
    const int perStrand = hairContainer->pointsPerStrand;
    if (perStrand < HairContainer::MIN_POINTS_PER_STRAND ||
        perStrand > HairContainer::MAX_POINTS_PER_STRAND || hairContainer->hairStrandPoints.empty() ||
        hairContainer->hairStrandPoints.size() % static_cast<std::size_t>(perStrand) != 0) {
        engine::Log::error(
            fmt::format("Plumo error: The hair asset holds {} points in strands of {}; it needs "
                        "whole strands of {} to {} points. Nothing is drawn.",
                        hairContainer->hairStrandPoints.size(), perStrand,
                        HairContainer::MIN_POINTS_PER_STRAND, HairContainer::MAX_POINTS_PER_STRAND));
        return;
    }
    // Unskinned hair has no source mesh to follow, so it gets neither a baker nor the collider
    // built on it. The baker comes first because the collider is given it.
    if (hairContainer->isSkinned) {
        meshBaker = std::make_shared<MeshBaker>(
            gameObject(), RendererResources::instantiateComputeShader(ShaderID::MESH_BAKER_CS_NAME), false);
        if (!meshBaker->bakedMesh.isValid()) {
            engine::Log::error(
                fmt::format("Plumo error: \"{}\" has no mesh for its skinned hair. Nothing is drawn.",
                            gameObject().name()));
            // Uses `releaseResources` and not `clearResources`, which would raise the pending flag
            // and repeat this failure at the next render.
            releaseResources();
            return;
        }
        sdfColliderCommon = std::make_shared<SDFColliderCommon>(
            engine::Ref<engine::Renderer>(CurrentRenderer()), meshBaker, settings->verletSimulationSettings);
    }
    // Has to run before `createRendererObject`, which is passed the `isUrp` and
    // `motionVectorMaterial` values handled by this call.
    loadDefaultMaterial();

    const auto points = hairContainer->hairStrandPoints.size();
    const int strandPoints = hairContainer->pointsPerStrand;
    // No starting values are uploaded from here. The first dispatch runs with the
    // `INITIALIZE_VERLET_NODES` keyword on instead.
    verletNodesBuffer = engine::ComputeBuffer(points, sizeof(VerletNode));
    const std::vector<int> indices =
        FurMeshCreator::generateTriangleIndicesForStrands(strandPoints, hairContainer->strandsCount());
    hairRendererCompute = RendererResources::instantiateComputeShader(HairProperty::HAIR_RENDERER_CS_NAME);
    if (hairRendererCompute) {
        allInOneKernel = hairRendererCompute->findKernel(HairProperty::ALL_IN_ONE_KERNEL);
        hairRendererCompute->setInt(VerletProperty::STRAND_POINTS_COUNT, strandPoints);
    }
    ColliderHelper::setupCollidersBuffer(colliderBuffer, collidersStruct, sphereColliders, capsuleColliders);
    // A strip has two vertices per strand point: 100 strands of 8 points make 800 points and 1600
    // vertices.
    renderersController.createRendererObject(DefaultMaterialLoader::isHdrp(), isUrp, motionVectorMaterial,
                                             static_cast<int>(2 * points), indices);

    std::vector<HairStrandPointStruct> records;
    records.reserve(points);
    for (const HairStrandPoint& point : hairContainer->hairStrandPoints) {
        records.push_back(point.convertToStruct());
    }
    hairStrandPointsBuffer = engine::ComputeBuffer(points, sizeof(HairStrandPointStruct));
    hairStrandPointsBuffer.setData(records);
    // A single zero entry keeps the colour slot bound when the asset has no colours, or when their
    // number does not match the points.
    std::vector<glm::vec4> colors(1, glm::vec4(0.0f));
    if (hairContainer->pointColors.size() == points) {
        colors.clear();
        // The fur program takes an override colour near black for none (a strand's groom starts at black),
        // so a curve's black or near-black is lifted to the darkest colour that still overrides.
        constexpr float darkestOverride = 0.08f;
        for (const glm::vec3& color : hairContainer->pointColors) {
            // The same amount is added to all three channels, so that the brightest one reaches
            // 0.08: black becomes (0.08, 0.08, 0.08) and (0.05, 0, 0) becomes (0.08, 0.03, 0.03).
            // Brighter colours add 0 and are unchanged. The alpha of 1 differs from the 0 of the
            // placeholder entry.
            const float brightest = std::max({color.r, color.g, color.b});
            colors.emplace_back(color + std::max(darkestOverride - brightest, 0.0f), 1.0f);
        }
    }
    hairStrandColorsBuffer = engine::ComputeBuffer(colors.size(), sizeof(glm::vec4));
    hairStrandColorsBuffer.setData(colors);
    if (hairRendererCompute) {
        hairRendererCompute->setInt(ShaderID::FUR_MESH_BUFFER_STRIDE,
                                    renderersController.getVertexBufferStride());
        hairRendererCompute->setBuffer(allInOneKernel, ShaderID::FUR_MESH_BUFFER,
                                       renderersController.hairMeshBuffer);
        hairRendererCompute->setBuffer(allInOneKernel, HairProperty::HAIR_STRAND_POINTS,
                                       hairStrandPointsBuffer);
        hairRendererCompute->setBuffer(allInOneKernel, HairProperty::HAIR_STRAND_COLORS,
                                       hairStrandColorsBuffer);
        // Stays on until the first dispatch has gone out; `updateAndRenderHair` turns it off right
        // after.
        hairRendererCompute->enableKeyword(HairProperty::INITIALIZE_VERLET_NODES);
        // One zero float fills the distance field slot, because `updateSDF` is reached only for
        // skinned hair with the mesh collider enabled.
        emptyField_ = engine::ComputeBuffer(1, sizeof(float));
        emptyField_.setData(std::vector<float>{0.0f});
        hairRendererCompute->setBuffer(allInOneKernel, SDFColliderProperty::SIGNED_DISTANCE_FIELD_READ_ONLY,
                                       emptyField_);
    }
    // An empty buffer is passed so that a new one is made for this asset's point count;
    // `rebuildShapeBuffer` passes the current one for reuse.
    strandShapeBuffer = hairContainer->createShapeBuffer({});
}

void HairRenderer::updateAndRenderHair() {
    // Resources were cleared while the component stayed subscribed. This call only rebuilds them;
    // drawing resumes with the next one.
    if (rebuildPending_ && hairContainer) {
        initialize();
        return;
    }
    // The kernel index is negative after a release, and also if the lookup left it so. The
    // settings can be dereferenced further down because `initialize` fills them in before it
    // creates the compute shader tested here.
    if (!hairContainer || !hairRendererCompute || allInOneKernel < 0 || !renderersController.isReady()) {
        return;
    }
    renderersController.setupRenderers(false, material, transform().position(), CurrentRenderer(), isUrp,
                                       motionVectors);
    engine::ComputeShader& compute = *hairRendererCompute;
    const VerletSimulationSettings& motion = *settings->verletSimulationSettings;
    const bool skinned = hairContainer->isSkinned;
    if (skinned) {
        // Bakers are made only for skinned assets, so an asset whose `isSkinned` became true after
        // setup ends up here.
        if (!meshBaker) {
            initialize();
            return;
        }
        // The bake comes before both the distance field update and the kernel, so that each works
        // from the current pose.
        meshBaker->bakeSkinnedMesh(false);
        if (motion.isVerletColliderEnabled() && sdfColliderCommon) {
            sdfColliderCommon->updateSDF(transform(), &compute, allInOneKernel);
        }
        compute.setBuffer(allInOneKernel, ShaderID::SOURCE_MESH, meshBaker->bakedMesh);
    }

    const int points = static_cast<int>(hairContainer->hairStrandPoints.size());
    const int strandPoints = hairContainer->pointsPerStrand;
    // Strands are dispatched with `nearestPow` threads each, not one per point, so the kernel
    // needs both this stride and the real point count.
    const int nearestPow = CullAndSortController::nextPowerOf2(strandPoints);
    const engine::Camera* camera = Extensions::getCamera(lodCamera.get());
    const glm::vec3 cameraPosition = camera != nullptr ? camera->transform().position() : glm::vec3(0.0f);
    // At least one iteration, as the step size below is 1 / iterations and would otherwise divide
    // by zero. Four iterations give steps of 0.25.
    const int iterations = std::max(motion.constraintIterations, 1);
    compute.setMatrix(ShaderID::LOCAL_TO_WORLD_MATRIX, transform().localToWorldMatrix());
    compute.setMatrix(ShaderID::OBJECT_ROTATION_MATRIX, glm::mat4_cast(transform().rotation()));
    compute.setBuffer(allInOneKernel, HairProperty::STRAND_SHAPE_BUFFER, strandShapeBuffer);
    compute.setBuffer(allInOneKernel, VerletProperty::VERLET_NODES, verletNodesBuffer);
    compute.setFloat(HairProperty::STRANDS_WIDTH, getStrandsWidth());
    compute.setInt(VerletProperty::NEAREST_POW, nearestPow);
    compute.setInt(VerletProperty::STRAND_POINTS_COUNT, strandPoints);
    compute.setVector(VerletProperty::WORLD_SPACE_CAMERA_POS, glm::vec4(cameraPosition, 0.0f));
    compute.setFloat(ShaderID::SOURCE_MESH_NORMAL_TO_STRAND_NORMAL_PERCENT,
                     settings->sourceMeshNormalToStrandNormalPercent);
    compute.setInt(VerletProperty::VERLET_NODES_COUNT, points);
    compute.setInt(ShaderID::LAYER_VERTEX_START_INDEX, 0);
    compute.setFloat(VerletProperty::SHAPE_CONSTRAINT_ROOT, motion.stiffnessRoot);
    compute.setFloat(HairProperty::KEEP_SHAPE_STRENGTH, motion.keepShapeStrength);
    compute.setFloat(VerletProperty::SHAPE_CONSTRAINT_TIP, motion.stiffnessTip);
    compute.setInt(VerletProperty::NUMBER_OF_FIXED_NODES_IN_STRAND, motion.isFirstNodeFixed ? 1 : 0);
    compute.setKeyword(HairProperty::IS_SKINNED, skinned);
    compute.setVector(VerletProperty::GRAVITY, glm::vec4(motion.gravity, 0.0f));
    compute.setFloat(ShaderID::DELTA_TIME, engine::Time::smoothDeltaTime());
    // Drag is the share removed and decay the share kept: a drag of 0.1 gives a decay of 0.9.
    compute.setFloat(VerletProperty::DECAY, 1.0f - motion.drag);
    compute.setFloat(VerletProperty::STEP_SIZE, 1.0f / static_cast<float>(iterations));
    compute.setInt(VerletProperty::SOLVER_ITERATIONS, iterations);

    ColliderHelper::setupColliderProperties(colliderBuffer, collidersStruct, sphereColliders,
                                            capsuleColliders, compute, allInOneKernel);
    VerletSimulation::setupWind(compute, allInOneKernel, *settings);
    // Must follow the resource setup but precede the dispatch, since it may replace the texel
    // buffer that the kernel reads.
    bindWindTexels(compute);
    // Movement needs play mode as well as the setting; in the editor the hair is still dispatched,
    // but with this keyword off.
    compute.setKeyword(VerletProperty::VERLET_ENABLED,
                       engine::Application::isPlaying() && motion.enableMovement);
    compute.setKeyword(VerletProperty::COLLIDE_WITH_SOURCE_MESH, motion.isVerletColliderEnabled() && skinned);
    compute.setKeyword(VerletProperty::USE_FORWARD_COLLISION, motion.useForwardCollision);
    // The change in scale since binding is added to 1. An unchanged scale gives 1, and hair bound
    // at 1 on an object now scaled to 1.5 gives 1.5.
    compute.setFloat(HairProperty::EXTRA_SCALE,
                     transform().lossyScale().x - hairContainer->objectScaleAtSkinning + 1.0f);

    const int strands = strandPoints > 0 ? points / strandPoints : 0;
    // The thread count covers whole power-of-two strides: if `nearestPow` is 16 for strands of 10
    // points, 100 strands ask for 1600 threads, which `toCsGroups` turns into groups.
    compute.dispatch(allInOneKernel, CSThread::toCsGroups(strands * nearestPow), 1, 1);
    // Leaving the keyword on would start the nodes afresh at every dispatch, and no motion could
    // build up between frames.
    compute.disableKeyword(HairProperty::INITIALIZE_VERLET_NODES);
    // Comes after the dispatch because the colliders are handed the node and mesh buffers that the
    // kernel has just worked on.
    collideWithOtherSDFColliders();
}

// Frees the resources and asks for a rebuild at the next render callback. Use `releaseResources`
// alone where no rebuild should follow.
void HairRenderer::clearResources() {
    releaseResources();
    rebuildPending_ = true;
}

// Can be called on a partly built renderer: the baker and the collider are tested before use.
// Settings, material and the asset itself are kept for the next setup.
void HairRenderer::releaseResources() {
    if (meshBaker) {
        meshBaker->dispose();
        meshBaker.reset();
    }
    renderersController.destroy();
    hairStrandPointsBuffer.release();
    hairStrandColorsBuffer.release();
    verletNodesBuffer.release();
    strandShapeBuffer.release();
    colliderBuffer.release();
    colliderBuffer = {};
    windTexels_.release();
    windTexels_ = {};
    // Forgetting the texture together with its texels forces a new upload on the next
    // `bindWindTexels`.
    windTexture_ = nullptr;
    emptyField_.release();
    if (sdfColliderCommon) {
        sdfColliderCommon->dispose();
        sdfColliderCommon.reset();
    }
    hairRendererCompute.reset();
    // Together with the null compute shader, this makes `updateAndRenderHair` return early until
    // `initialize` succeeds.
    allInOneKernel = -1;
}

// Gives the kernel the wind texture as a plain buffer of colours plus its size and wrap mode. The
// texels are read back and uploaded only when the buffer is missing, another texture is set, or
// its content version changed, as copying all pixels on every frame would be costly.
void HairRenderer::bindWindTexels(engine::ComputeShader& compute) {
    const std::shared_ptr<engine::Texture2D> texture = settings->windProperties.getWindTexture();
    if (!windTexels_.isValid() || texture.get() != windTexture_ ||
        (texture && texture->contentVersion() != windTextureVersion_)) {
        std::vector<glm::vec4> texels = texture ? texture->getPixels() : std::vector<glm::vec4>{};
        // A buffer cannot stand in with zero entries, so a missing or empty texture becomes one
        // zero texel; without a texture, width and height are also sent as 0.
        if (texels.empty()) {
            texels.emplace_back(0.0f);
        }
        windTexels_.release();
        windTexels_ = engine::ComputeBuffer(texels.size(), sizeof(glm::vec4));
        windTexels_.setData(texels);
        // Kept as a bare address for comparison only; it is not dereferenced and does not keep the
        // texture alive.
        windTexture_ = texture.get();
        windTextureVersion_ = texture ? texture->contentVersion() : 0;
    }
    compute.setBuffer(allInOneKernel, HairProperty::WIND_DISTORTION_TEXELS, windTexels_);
    compute.setInt(HairProperty::WIND_DISTORTION_WIDTH, texture ? texture->width() : 0);
    compute.setInt(HairProperty::WIND_DISTORTION_HEIGHT, texture ? texture->height() : 0);
    compute.setBool(HairProperty::WIND_DISTORTION_REPEAT,
                    texture && texture->wrapMode == engine::TextureWrapMode::Repeat);
}

// Clearing raises the pending flag and `initialize` lowers it again, so the rebuild happens here
// at once and not a second time on the next render.
void HairRenderer::recreate() {
    clearResources();
    initialize();
}

// Replaces only the mesh collider, so the hair keeps its nodes and its motion. Unskinned hair has
// no such collider and is left alone.
void HairRenderer::recreateSdfCollider() {
    if (!hairContainer || !hairContainer->isSkinned || !settings) {
        return;
    }
    if (sdfColliderCommon) {
        sdfColliderCommon->dispose();
    }
    sdfColliderCommon = std::make_shared<SDFColliderCommon>(engine::Ref<engine::Renderer>(CurrentRenderer()),
                                                            meshBaker, settings->verletSimulationSettings);
}

// Needed after an edit of the shape curve, which leaves the asset's id unchanged. The existing
// buffer is refilled if its size still fits.
void HairRenderer::rebuildShapeBuffer() {
    if (hairContainer) {
        strandShapeBuffer = hairContainer->createShapeBuffer(strandShapeBuffer);
    }
}

float HairRenderer::getStrandsWidth() const {
    const float width = hairContainer ? hairContainer->strandsWidth : 0.0f;
    return width <= WIDTH_THRESHOLD ? width : (width - WIDTH_THRESHOLD) * WIDTH_MULTIPLIER + WIDTH_THRESHOLD;
}

void HairRenderer::loadDefaultMaterial() {
    currentRenderer_ = getComponent<engine::Renderer>();
    // Needed only to fill the argument list; `initialize` asks `DefaultMaterialLoader::isHdrp`
    // directly.
    bool isHdrp = false;
    std::shared_ptr<engine::Material> windMaterial;
    DefaultMaterialLoader::loadDefaultMaterial(isHdrp, isUrp, material, windMaterial, motionVectorMaterial,
                                               "Strands", CurrentRenderer());
}

// Lets each assigned collider act on the hair in turn, in list order, on the same buffers. Null
// entries in the list are skipped.
void HairRenderer::collideWithOtherSDFColliders() {
    if (!settings || !settings->verletSimulationSettings ||
        !settings->verletSimulationSettings->isSDFCollisionEnabled() || !sdfColliders) {
        return;
    }
    const engine::Bounds bounds = renderersController.getRendererBounds();
    const int stride = renderersController.getVertexBufferStride();
    for (const auto& collider : *sdfColliders) {
        if (collider) {
            collider->collideWith(verletNodesBuffer, bounds, renderersController.hairMeshBuffer, stride);
        }
    }
}

} // namespace PlumoGroomingTool
