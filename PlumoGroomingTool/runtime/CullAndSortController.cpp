/*
 * Decides per frame how much of a fur mesh is drawn and has compute kernels rewrite the mesh's
 * index buffer to match. The constructor first copies the triangles out of that buffer into
 * `triangles`, because the later kernels overwrite it and work from the copy. `update` then picks
 * the level and density from the camera distance, sends the camera values and runs either the
 * in-place culling path or the path that sorts and shrinks the draw. `renderMeshData` mirrors the
 * argument buffer on the CPU, and both paths set its index count. An empty `bitonicSorter` marks a
 * controller whose shaders failed to load, and `update` then does nothing.
 */
#include "PlumoGroomingTool/runtime/CullAndSortController.h"

#include "PlumoGroomingTool/Shader/CardBound.h"
#include "PlumoGroomingTool/Shader/CullingTriangle.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurRendererSettings.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/render/Camera.h"
#include "engine/resources/Resources.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <fmt/format.h>
#include <span>

namespace PlumoGroomingTool {

namespace {

/// The OpenGL device's texture V coordinate starts at the bottom.
constexpr bool kTextureVStartsAtTop = false;

/// A private copy of the compute shader resource `name`; none, with an error, when it is missing.
std::shared_ptr<engine::ComputeShader> instantiate(std::string_view name) {
    const auto shader = engine::Resources::load<engine::ComputeShader>(name);
    if (!shader) {
        engine::Log::error(fmt::format(
            "Plumo error: The compute shader {} is missing; fur culling and sorting are disabled.", name));
        return nullptr;
    }
    // Buffers and values are set on the shader object itself, so each controller needs its own
    // copy to keep its bindings apart from those of other fur renderers.
    return shader->instantiate();
}

} // namespace

// `createRenderMeshArguments` runs in the initializer list and uses `indexBuffer` and
// `renderMeshData`, so both must stay declared before `RenderMeshArguments` in the class.
CullAndSortController::CullAndSortController(int meshBufferStride, engine::ComputeBuffer furIndexBuffer,
                                             const engine::ComputeBuffer& furMeshBuffer, int trianglesCount,
                                             std::shared_ptr<FurRendererSettings> furRendererSettings)
    : indexBuffer(std::move(furIndexBuffer)), RenderMeshArguments(createRenderMeshArguments()),
      settings(std::move(furRendererSettings)) {
    cullAndDistanceComputeShader = instantiate(CULLING_CS_NAME);
    bitonicSortComputeShader = instantiate(BITONIC_SORT_CS_NAME);
    // Leaves `bitonicSorter` empty, which is what `update` tests before it touches any kernel.
    if (!cullAndDistanceComputeShader || !bitonicSortComputeShader) {
        return;
    }
    const auto count = static_cast<std::size_t>(trianglesCount);
    triangles = engine::ComputeBuffer(count, sizeof(CullingTriangle));
    visibleTriangles =
        engine::ComputeBuffer(count, sizeof(CullingTriangle), engine::ComputeBufferType::Append);
    // Holds at least one slot even for a mesh without triangles.
    triangleCards = engine::ComputeBuffer(std::max<std::size_t>(count, 1), sizeof(std::uint32_t));

    engine::ComputeShader& cs = *cullAndDistanceComputeShader;
    distanceAndVisibility = cs.findKernel("DistanceAndVisibility");
    const int initialize = cs.findKernel("Initialize");
    assembleIndicesKernel = cs.findKernel("AssembleIndices");
    assembleVisibleTrianglesIndices = cs.findKernel("AssembleVisibleTrianglesIndices");
    frustumCullingAndLodOnlyKernel = cs.findKernel("FrustomCullingAndLodOnly");

    cs.setBuffer(initialize, ShaderID::MESH_INDEX_BUFFER, indexBuffer);
    cs.setBuffer(initialize, ShaderID::TRIANGLES, triangles);
    cs.setBuffer(initialize, ShaderID::TRIANGLE_CARDS, triangleCards);
    for (const int kernel : {distanceAndVisibility, frustumCullingAndLodOnlyKernel}) {
        cs.setBuffer(kernel, ShaderID::TRIANGLE_CARDS, triangleCards);
    }
    // Gives both culling kernels a bounds buffer to read until the owner supplies the real one
    // through `setCardBounds`; the member keeps the handle after this local goes away.
    const CardBound unbounded;
    engine::ComputeBuffer noBounds(1, sizeof(CardBound));
    noBounds.setData(std::span(&unbounded, 1));
    setCardBounds(noBounds);
    // Bindings persist on the private shader copy, so the per-frame code only sends values and
    // dispatches. The keys are the exception: they are bound just before the kernel that reads
    // them.
    cs.setBuffer(assembleIndicesKernel, ShaderID::MESH_INDEX_BUFFER, indexBuffer);
    cs.setBuffer(assembleIndicesKernel, ShaderID::TRIANGLES, triangles);
    cs.setBuffer(assembleIndicesKernel, ShaderID::VISIBLE_TRIANGLES, visibleTriangles);
    cs.setBuffer(assembleIndicesKernel, ShaderID::FUR_MESH_BUFFER, furMeshBuffer);
    cs.setBuffer(assembleVisibleTrianglesIndices, ShaderID::MESH_INDEX_BUFFER, indexBuffer);
    // The same buffer that the culling kernel appends to is bound here under a second id for
    // reading.
    cs.setBuffer(assembleVisibleTrianglesIndices, ShaderID::VISIBLE_TRIANGLES_READ, visibleTriangles);
    cs.setBuffer(distanceAndVisibility, ShaderID::TRIANGLES, triangles);
    cs.setBuffer(distanceAndVisibility, ShaderID::VISIBLE_TRIANGLES, visibleTriangles);
    cs.setBuffer(distanceAndVisibility, ShaderID::FUR_MESH_BUFFER, furMeshBuffer);
    cs.setBuffer(frustumCullingAndLodOnlyKernel, ShaderID::MESH_INDEX_BUFFER, indexBuffer);
    cs.setBuffer(frustumCullingAndLodOnlyKernel, ShaderID::TRIANGLES, triangles);
    cs.setBuffer(frustumCullingAndLodOnlyKernel, ShaderID::FUR_MESH_BUFFER, furMeshBuffer);

    cs.setInt(ShaderID::VERTEX_BUFFER_STRIDE, meshBufferStride);
    cs.setFloat(ShaderID::IS_FLIPPED_Y, kTextureVStartsAtTop ? 1.0f : -1.0f);
    // Must follow the bindings and the stride above, and must run before any other kernel, since
    // those replace the contents of the index buffer. For 5000 triangles this dispatches 20 groups
    // of 256 threads, 5120 in all.
    cs.dispatch(initialize, CSThread::toCsGroups(trianglesCount), 1, 1);

    // The sorting network needs a power-of-two key count, so 5000 triangles get 8192 keys, the
    // last 3192 of them filler.
    sortedKeys =
        engine::ComputeBuffer(static_cast<std::size_t>(nextPowerOf2(trianglesCount)), sizeof(std::uint32_t));
    bitonicSorter.emplace(bitonicSortComputeShader);
    bitonicSorter->inizialize(sortedKeys);
}

void CullAndSortController::setCardBounds(const engine::ComputeBuffer& bounds) {
    if (!cullAndDistanceComputeShader) {
        return;
    }
    cardBounds = bounds;
    for (const int kernel : {distanceAndVisibility, frustumCullingAndLodOnlyKernel}) {
        cullAndDistanceComputeShader->setBuffer(kernel, ShaderID::CARD_BOUNDS, cardBounds);
    }
}

void CullAndSortController::setCardCulling(bool enabled) {
    if (cullAndDistanceComputeShader) {
        cullAndDistanceComputeShader->setInt(ShaderID::IS_CARD_CULLING_ENABLED, enabled ? 1 : 0);
    }
}

// Starts with a draw of the whole index buffer as one instance, which stays valid until a kernel
// path changes the index count.
engine::ComputeBuffer CullAndSortController::createRenderMeshArguments() {
    engine::ComputeBuffer arguments(1, sizeof(IndirectDrawIndexedArgs),
                                    engine::ComputeBufferType::IndirectArguments);
    renderMeshData[0] = {static_cast<std::uint32_t>(indexBuffer.count()), 1, 0, 0, 0};
    arguments.setData(renderMeshData);
    return arguments;
}

void CullAndSortController::update(const engine::Camera* mainCamera, const FurContainer& furContainer,
                                   const glm::vec3& objectPosition) {
    lastStageTimes = {};
    if (!bitonicSorter) {
        return;
    }
    // Cleared on every update; only `setupLod` sets it again, so without a camera the fur never
    // counts as culled.
    IsCulled = false;
    // Switching level of detail off returns to level 0 even when no camera is given. The test also
    // holds for the initial −1, so a first level gets chosen here.
    if (!settings->IsLodEnabled() && currentLodIndex != 0) {
        setLodIndex(0, furContainer);
    }
    if (mainCamera == nullptr) {
        if (engine::Application::isPlaying()) {
            engine::Log::info("Fur LOD will not work unless you assign the lodCamera.");
        }
        return;
    }
    setupLod(*mainCamera, furContainer, objectPosition);
    sendCommonValuesToShader(*mainCamera);
    // When neither branch applies, no kernel runs per frame. In the level-only mode the index
    // buffer depends on level and density alone, so `setLodIndex` and `setDensity` rewrite it when
    // one of them changes.
    if (isFrustumAndLodOnly()) {
        dispatchFrustumAndLodOnlyKernel();
    } else if (settings->isAlphaSortingEnabled) {
        dispatchSortAndCullKernels();
    }
}

void CullAndSortController::setupLod(const engine::Camera& mainCamera, const FurContainer& furContainer,
                                     const glm::vec3& objectPosition) {
    if (!settings->IsLodEnabled()) {
        cullAndDistanceComputeShader->setInt(ShaderID::LOD_SKIP_STRANDS_COUNT, 0);
        setDensity(1.0f);
        return;
    }
    // Set before the level is chosen, so that a rewrite started by `setLodIndex` already thins by
    // the new density.
    setDensity(settings->furDensity);
    const float distance = glm::distance(mainCamera.transform().position(), objectPosition);
    // The asset's distances hold for a model of the reference size: they grow and shrink with the model.
    if (distance > furContainer.culledDistance * distanceScale) {
        IsCulled = true;
        return;
    }
    // Rows 1 and 2 are read below. A shorter list keeps the current level, while culling by
    // distance above still works.
    if (furContainer.furLods.size() < 3) {
        return;
    }
    const float d1 = furContainer.furLods[1].startDistance * distanceScale;
    const float d2 = furContainer.furLods[2].startDistance * distanceScale;
    // With d1 = 5 and d2 = 10, a distance of 12 selects level 2, 7 selects level 1 and 3 selects
    // level 0; exactly 5 or 10 matches no branch. The start distances must ascend: with d1 above
    // d2, a distance between them would switch between levels 0 and 2 on every update.
    if (distance > d2 && currentLodIndex != 2) {
        setLodIndex(2, furContainer);
    } else if (distance > d1 && distance < d2 && currentLodIndex != 1) {
        setLodIndex(1, furContainer);
    } else if (distance < d1 && currentLodIndex != 0) {
        setLodIndex(0, furContainer);
    }
}

void CullAndSortController::setLodIndex(int index, const FurContainer& furContainer) {
    if (index == currentLodIndex) {
        return;
    }
    // Stored before the row lookup, so a missing row warns once per change of level and not on
    // every frame.
    currentLodIndex = index;
    int skipStrandsCount = 0;
    if (index >= 0 && static_cast<std::size_t>(index) < furContainer.furLods.size()) {
        skipStrandsCount = furContainer.furLods[static_cast<std::size_t>(index)].skipStrandsCount;
    } else {
        engine::Log::warning(
            fmt::format("Plumo: The fur asset has no level-of-detail row {}; every strand is drawn.", index));
    }
    cullAndDistanceComputeShader->setInt(ShaderID::LOD_SKIP_STRANDS_COUNT, skipStrandsCount);
    // No per-frame dispatch follows in this mode, so the new strand thinning reaches the index
    // buffer only through this call.
    if (isLodOnly()) {
        dispatchFrustumAndLodOnlyKernel();
    }
}

void CullAndSortController::setDensity(float density) {
    // Zero, negative values and NaN all fail the comparison and become 1, while 3 is cut to 1. The
    // result is therefore never 0, which `strandsWidthScale` relies on when it divides by it.
    density = density > 0.0f ? std::min(density, 1.0f) : 1.0f;
    // `appliedDensity` starts at 1 without having been sent, so an equal value is skipped only
    // once a level has been chosen.
    if (density == appliedDensity && currentLodIndex >= 0) {
        return;
    }
    appliedDensity = density;
    cullAndDistanceComputeShader->setFloat(ShaderID::LOD_STRANDS_DENSITY, density);
    // Before the first level is chosen the rewrite is left to `setLodIndex`, which follows with
    // the strand count set.
    if (isLodOnly() && currentLodIndex >= 0) {
        dispatchFrustumAndLodOnlyKernel();
    }
}

void CullAndSortController::sendCommonValuesToShader(const engine::Camera& mainCamera) {
    engine::ComputeShader& cs = *cullAndDistanceComputeShader;
    cs.setMatrix(ShaderID::ORBIX_MATRIX_MVP, getMVPMatrix(mainCamera));
    cs.setVector(ShaderID::WORLD_SPACE_CAMERA_POSITION, glm::vec4(mainCamera.transform().position(), 0.0f));
    cs.setInt(ShaderID::IS_FRUSTUM_CULLING_ENABLED, settings->isFrustumCullingEnabled ? 1 : 0);
    cs.setFloat(ShaderID::CAMERA_FAR_CLIP_PLANE, mainCamera.farClipPlane);
}

glm::mat4 CullAndSortController::getMVPMatrix(const engine::Camera& mainCamera) {
    // No model matrix takes part, since the vertices are already in world space.
    return mainCamera.projectionMatrix() * mainCamera.worldToCameraMatrix();
}

bool CullAndSortController::isFrustumAndLodOnly() const {
    return settings->IsFrustumCullingEnabled() && settings->IsLodEnabled() &&
           !settings->isOcclusionCullingEnabled && !settings->isAlphaSortingEnabled;
}

bool CullAndSortController::isLodOnly() const {
    return !settings->IsFrustumCullingEnabled() && settings->IsLodEnabled() &&
           !settings->isOcclusionCullingEnabled && !settings->isAlphaSortingEnabled;
}

void CullAndSortController::dispatchFrustumAndLodOnlyKernel() {
    // Culled triangles keep their place in the index buffer, so the draw covers all of it: 1000
    // triangles give 3000 indices. Setting the count again also undoes a smaller one left by the
    // sorting path.
    renderMeshData[0].indexCountPerInstance = static_cast<std::uint32_t>(trianglesCount()) * 3;
    RenderMeshArguments.setData(renderMeshData);
    cullAndDistanceComputeShader->setInt(ShaderID::TRIANGLES_COUNT, trianglesCount());
    const auto start = std::chrono::steady_clock::now();
    cullAndDistanceComputeShader->dispatch(frustumCullingAndLodOnlyKernel,
                                           CSThread::toCsGroups(trianglesCount()), 1, 1);
    FurStageTimes::addSince(lastStageTimes.culling, start);
}

void CullAndSortController::dispatchSortAndCullKernels() {
    engine::ComputeShader& cs = *cullAndDistanceComputeShader;
    // An append buffer keeps its counter between dispatches, so without the reset this frame's
    // triangles would be added after those of the last frame.
    visibleTriangles.setCounterValue(0);
    cs.setInt(ShaderID::TRIANGLES_COUNT, trianglesCount());
    auto start = std::chrono::steady_clock::now();
    cs.dispatch(distanceAndVisibility, CSThread::toCsGroups(trianglesCount()), 1, 1);
    FurStageTimes::addSince(lastStageTimes.culling, start);
    start = std::chrono::steady_clock::now();
    const int visible = updateArgumentsBuffer();
    FurStageTimes::addSince(lastStageTimes.readback, start);
    cs.setInt(ShaderID::NUM_VISIBLE_TRIANGLES_COUNT, visible);
    // The argument buffer already holds an index count of 0, so nothing is drawn and the old
    // contents of the index buffer do not matter.
    if (visible == 0) {
        return;
    }
    start = std::chrono::steady_clock::now();
    if (settings->isAlphaSortingEnabled) {
        // Sorts all triangle records, not just the appended ones. Visible triangles come first in
        // the order, so the first `visible` keys are the ones to assemble, and the dispatch below
        // is sized by that count: 300 visible triangles take 2 groups.
        distanceSorter.sort(sortedKeys, triangles);
        cs.setBuffer(assembleIndicesKernel, ShaderID::KEYS, sortedKeys);
        cs.dispatch(assembleIndicesKernel, CSThread::toCsGroups(visible), 1, 1);
    } else {
        cs.dispatch(assembleVisibleTrianglesIndices, CSThread::toCsGroups(visible), 1, 1);
    }
    FurStageTimes::addSince(lastStageTimes.sort, start);
}

int CullAndSortController::updateArgumentsBuffer() {
    // The counter lands at byte 0 of the record, which is `indexCountPerInstance`. It is a
    // triangle count at first and must be tripled before the draw: 1200 visible triangles become
    // 3600 indices. The other fields come back from the buffer and are uploaded unchanged.
    engine::ComputeBuffer::copyCount(visibleTriangles, RenderMeshArguments, 0);
    // A synchronous readback: the count is needed for this frame's dispatches.
    RenderMeshArguments.getData(renderMeshData);
    const auto visible = renderMeshData[0].indexCountPerInstance;
    renderMeshData[0].indexCountPerInstance = visible * 3;
    RenderMeshArguments.setData(renderMeshData);
    return static_cast<int>(visible);
}

int CullAndSortController::nextPowerOf2(int n) {
    // Turns 5 into 8 and keeps 8. The guard stops a negative number from becoming a huge unsigned
    // one, and `n` may be at most 2^30 for the result to fit an int.
    return n <= 0 ? 1 : static_cast<int>(std::bit_ceil(static_cast<unsigned>(n)));
}

int CullAndSortController::getCurrentLodIndex() const {
    return std::max(currentLodIndex, 0);
}

std::string_view CullAndSortController::getCurrentLodName() const {
    // Tested first because culling leaves `currentLodIndex` at the last level. The names count
    // from 1, the index from 0.
    if (IsCulled) {
        return "Culled";
    }
    switch (currentLodIndex) {
    case 0:
        return "LOD 1";
    case 1:
        return "LOD 2";
    default:
        return "LOD 3";
    }
}

// The index buffer and the card bounds belong to others, so only the handles are dropped; the rest
// is released. Do not call `update` afterwards: `bitonicSorter` stays set, so its check would not
// stop the kernels.
void CullAndSortController::dispose() {
    indexBuffer = {};
    triangles.release();
    visibleTriangles.release();
    triangleCards.release();
    cardBounds = {};
    RenderMeshArguments.release();
    sortedKeys.release();
}

} // namespace PlumoGroomingTool
