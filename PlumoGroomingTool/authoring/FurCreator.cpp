/*
 * Drives the grooming of a fur object from the authoring side. Brush strokes, floods and plain
 * refreshes all bind a pair of strand and groom buffers to a compute kernel and dispatch it, first
 * for a layer's strands and then for its clump guides. Edits that change the number of strands or
 * layers work on the CPU arrays instead: the GPU values are read back, the arrays are changed, and
 * the buffers are rebuilt from them. Those edits run as coroutines because readbacks take time.
 * `needsUpdate` asks `update()` to derive the strands again once the buffers exist.
 */
#include "PlumoGroomingTool/authoring/FurCreator.h"

#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/FurCreatorProperty.h"
#include "PlumoGroomingTool/authoring/AddStrandsSequence.h"
#include "PlumoGroomingTool/authoring/BaryCentricExtensions.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/Extensions.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "PlumoGroomingTool/runtime/MeshBaker.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/render/Mesh.h"
#include "engine/resources/Resources.h"

#include <algorithm>
#include <array>

namespace PlumoGroomingTool {
namespace {

using P = FurCreatorProperty;

// The fourth component is 0 for positions as well as normals, so a matrix applied to the whole
// vector would leave out its translation.
glm::vec4 point(const glm::vec3& p) {
    return {p, 0.0f};
}

} // namespace

FurCreator::FurCreator() = default;

// The placement sequence holds a reference to this object, so it must be stopped before the
// members go away.
FurCreator::~FurCreator() {
    if (addStrandsSequence) {
        addStrandsSequence->cancel();
    }
    disposeBuffers();
}

FurRenderer* FurCreator::getFurRenderer() const {
    return getComponent<FurRenderer>();
}

void FurCreator::start() {
    startSequence(autoPlace(this));
}

// Strands are placed only when the active layer has no grooms, so a groom that was already stored
// is not replaced at start.
engine::Sequence FurCreator::autoPlace(FurCreator* self) {
    co_await engine::waitSeconds(0.1f);
    const auto active = self->getActiveLayer();
    if (active && active->strandsGroomOneToOne.empty()) {
        self->addStrands();
    }
}

// The order matters: the groom container updates first, so that the buffer check sees what it has
// just made, and strands are derived only after a possible rebuild.
void FurCreator::update() {
    if (!groomContainer) {
        return;
    }
    loadResources();
    groomContainer->update();
    if (shouldRecreateBuffers()) {
        createComputeBuffers();
    }
    if (shouldUpdateLayerStrands()) {
        // The flag is cleared before the pass, so a request raised during the pass is kept for the
        // next frame.
        needsUpdate = false;
        updateAllLayerStrands();
    }
    groomContainer->setPainterProperties(painterProperties);
}

void FurCreator::onDisable() {
    disposeBuffers();
}

// Returns at once when the shader is already there, so methods that need it can call this freely.
// If loading fails, `computeShader` stays empty and the next call tries again.
void FurCreator::loadResources() {
    if (computeShader) {
        return;
    }
    if (!engine::Resources::contains<engine::ComputeShader>(std::string(P::COMPUTE_SHADER_NAME))) {
        registerComputeShaders();
    }
    const auto shader = engine::Resources::load<engine::ComputeShader>(std::string(P::COMPUTE_SHADER_NAME));
    if (!shader) {
        return;
    }
    // The component works on an instance of its own, so its keywords and bound values do not mix
    // with those of other components.
    computeShader = shader->instantiate();
    paintGroomKernel = computeShader->findKernel(P::PAINT_GROOM_KERNEL);
    applySmoothingKernel = computeShader->findKernel(P::APPLY_SMOOTHING_KERNEL);
    floodKernel = computeShader->findKernel(P::FLOOD_KERNEL);
    // Strand mode is the resting state. The clump passes switch this keyword off and must switch
    // it on again, or the next strand dispatch would run in clump mode.
    computeShader->enableKeyword(P::IS_HAIR_STRAND);
}

void FurCreator::updateKernels() {
    if (shouldRecreateBuffers()) {
        createComputeBuffers();
    }
}

// One missing part is enough for a full rebuild, because `createComputeBuffers()` releases and
// remakes them together.
bool FurCreator::shouldRecreateBuffers() const {
    return (groomContainer && !groomContainer->isFirstLayerStrandBufferInizialized()) ||
           !smoothIndicesAndFalloffs.isValid();
}

bool FurCreator::shouldUpdateLayerStrands() const {
    // The renderer makes the strand buffers at its first frame after a rebuild; until then there is nothing
    // to derive into, and the request waits.
    const FurRenderer* renderer = getFurRenderer();
    return needsUpdate && groomContainer && groomContainer->isFirstLayerStrandBufferInizialized() &&
           renderer != nullptr && renderer->furContainer &&
           renderer->furContainer->getLayerStrandsBuffer(0).isValid();
}

void FurCreator::createComputeBuffers() {
    disposeBuffers();
    // The paint kernel gathers entries in this append buffer during a smoothing pass, and the
    // smoothing kernel then reads them. Its size bounds how many entries one pass can hold.
    smoothIndicesAndFalloffs =
        engine::ComputeBuffer(SMOOTH_LIST_SIZE, sizeof(SmoothEntry), engine::ComputeBufferType::Append);
    smoothSumBuffer =
        engine::ComputeBuffer(P::SMOOTH_SUM_COUNT, sizeof(int), engine::ComputeBufferType::IndirectArguments);
    if (groomContainer) {
        // `disposeBuffers()` above has also released the container's groom buffers, so the
        // container has to be told that they are out of date.
        groomContainer->invalidate();
    }
}

void FurCreator::disposeBuffers() {
    if (smoothIndicesAndFalloffs.isValid()) {
        smoothIndicesAndFalloffs.release();
    }
    if (smoothSumBuffer.isValid()) {
        smoothSumBuffer.release();
    }
    // Resetting the handles makes a second call do nothing for these two buffers, which matters
    // because both `onDisable()` and the destructor come through here.
    smoothIndicesAndFalloffs = {};
    smoothSumBuffer = {};
    if (groomContainer) {
        groomContainer->disposeBuffers();
    }
}

void FurCreator::paintGroom(int brushMenuType, const MeshProperties& mouseHitPoint,
                            const glm::vec3& previousMouseHitPoint, const glm::vec3& clickStartHitPoint,
                            bool isSmoothPass) {
    if (!groomContainer) {
        return;
    }
    // With this option on, one stroke is applied to each layer in turn. Otherwise only the active
    // layer receives it.
    if (painterProperties->isGroomAllLayerAtOnce) {
        for (int i = 0; i < static_cast<int>(groomContainer->layers.size()); ++i) {
            paintGroomForLayerWithIndex(brushMenuType, mouseHitPoint, previousMouseHitPoint,
                                        clickStartHitPoint, isSmoothPass, i);
        }
    } else {
        paintGroomForLayerWithIndex(brushMenuType, mouseHitPoint, previousMouseHitPoint, clickStartHitPoint,
                                    isSmoothPass, groomContainer->activeLayerIndex);
    }
}

void FurCreator::paintGroomForLayerWithIndex(int brushMenuType, const MeshProperties& mouseHitPoint,
                                             const glm::vec3& previousMouseHitPoint,
                                             const glm::vec3& clickStartHitPoint, bool isSmoothPass,
                                             int layerIndex) {
    loadResources();
    const FurRenderer* renderer = getFurRenderer();
    if (!computeShader || renderer == nullptr) {
        return;
    }
    // This keyword makes the kernel apply the brush. `updateAllLayerStrands()` switches it off to
    // derive strands without painting.
    computeShader->enableKeyword(P::PAINT_GROOM);
    if (!groomContainer->isFirstLayerStrandBufferInizialized() || !renderer->meshBaker ||
        !renderer->meshBaker->bakedMesh.isValid()) {
        return;
    }
    // Strands go first. The clump pass replaces the layer's record count with guide counts, and
    // `setLayerCount()` writes the right one again at the start of the next strand pass.
    doPaintStrandsPass(brushMenuType, mouseHitPoint, previousMouseHitPoint, clickStartHitPoint, isSmoothPass,
                       layerIndex);
    doPaintClumpsPass(brushMenuType, mouseHitPoint, previousMouseHitPoint, clickStartHitPoint, isSmoothPass,
                      layerIndex);
}

void FurCreator::doPaintStrandsPass(int brushMenuType, const MeshProperties& mouseHitPoint,
                                    const glm::vec3& previousMouseHitPoint,
                                    const glm::vec3& clickStartHitPoint, bool isSmoothPass, int layerIndex) {
    const FurRenderer* renderer = getFurRenderer();
    if (renderer == nullptr || !renderer->furContainer || layerIndex < 0 ||
        layerIndex >= static_cast<int>(renderer->furContainer->layerStrandsList.size())) {
        return;
    }
    // The count has to be set before the dispatch, since the previous pass may have left that of
    // another layer or of a clump level.
    setLayerCount(layerIndex);
    paintGroomAndUpdateStrands(brushMenuType, mouseHitPoint, previousMouseHitPoint, clickStartHitPoint,
                               isSmoothPass, renderer->furContainer->getLayerStrandsBuffer(layerIndex),
                               groomContainer->getLayerGroomBuffer(layerIndex), layerIndex);
}

// Treats clump guides like strands by running the same kernel on each level's guide and groom
// buffers.
void FurCreator::doPaintClumpsPass(int brushMenuType, const MeshProperties& mouseHitPoint,
                                   const glm::vec3& previousMouseHitPoint,
                                   const glm::vec3& clickStartHitPoint, bool isSmoothPass, int layerIndex) {
    const FurRenderer* renderer = getFurRenderer();
    if (renderer == nullptr || !renderer->furContainer || layerIndex < 0 ||
        layerIndex >= static_cast<int>(renderer->furContainer->layerStrandsList.size()) ||
        layerIndex >= static_cast<int>(groomContainer->layers.size())) {
        return;
    }
    const HairStrandLayer& furLayer =
        *renderer->furContainer->layerStrandsList[static_cast<std::size_t>(layerIndex)];
    const GroomLayer& groomLayer = *groomContainer->layers[static_cast<std::size_t>(layerIndex)];
    computeShader->disableKeyword(P::IS_HAIR_STRAND);
    // The loop ends with the shorter list, so only levels present on both sides are painted. Three
    // fur levels against two groom levels give passes for 0 and 1.
    for (std::size_t i = 0; i < furLayer.clumpsModifiers.size() && i < groomLayer.clumpModifiers.size();
         ++i) {
        const engine::ComputeBuffer& clumps = furLayer.clumpsModifiers[i]->clumpsBuffer;
        const engine::ComputeBuffer& grooms = groomLayer.clumpModifiers[i]->clumpGroomBuffer;
        if (!clumps.isValid() || !grooms.isValid()) {
            // Only this level is skipped. Leaving the method here would keep the strand keyword
            // off for later dispatches.
            continue;
        }
        computeShader->setInt(P::CURRENT_LAYER_STRANDS_COUNT, static_cast<int>(clumps.count()));
        paintGroomAndUpdateStrands(brushMenuType, mouseHitPoint, previousMouseHitPoint, clickStartHitPoint,
                                   isSmoothPass, clumps, grooms, layerIndex);
    }
    computeShader->enableKeyword(P::IS_HAIR_STRAND);
}

// Runs one brush step on a pair of buffers that belong together, where record k of one goes with
// record k of the other. A smoothing pass needs two dispatches: the first collects the records
// under the brush and their sums, the second applies the smoothing to the collected entries.
void FurCreator::paintGroomAndUpdateStrands(int brushMenuType, const MeshProperties& mouseHitPoint,
                                            const glm::vec3& previousMouseHitPoint,
                                            const glm::vec3& clickStartHitPoint, bool isSmoothPass,
                                            const engine::ComputeBuffer& hairStrandsBuffer,
                                            const engine::ComputeBuffer& strandsGroomBuffer, int layerIndex) {
    if (!strandsGroomBuffer.isValid() || !hairStrandsBuffer.isValid() ||
        !smoothIndicesAndFalloffs.isValid()) {
        return;
    }
    // The append counter survives between dispatches, so without the reset the entries of the
    // previous step would still be in the list.
    smoothIndicesAndFalloffs.setCounterValue(0);
    sendBuffersToKernel(paintGroomKernel, hairStrandsBuffer, strandsGroomBuffer);
    computeShader->setBuffer(paintGroomKernel, P::SMOOTH_INDICES_AND_FALLOFFS, smoothIndicesAndFalloffs);
    sendCommonValuesToComputeShader(brushMenuType, mouseHitPoint, previousMouseHitPoint, clickStartHitPoint);
    sendLayerValuesToComputeShader(layerIndex);
    if (isSmoothPass) {
        // The kernel adds to these values, so they have to start from zero in each smoothing step.
        smoothSumBuffer.setData(std::array<int, P::SMOOTH_SUM_COUNT>{});
    }
    const int records = static_cast<int>(hairStrandsBuffer.count());
    // The kernel runs in thread groups, so the record count is converted to a group count. It
    // comes from the bound buffer itself and thus fits strands and clump guides alike.
    computeShader->dispatch(paintGroomKernel, CSThread::toCsGroupsEditor(records), 1, 1);
    if (!isSmoothPass) {
        return;
    }
    // Reading the sums back makes the CPU wait for the first dispatch. That cost is paid only when
    // smoothing, because the second dispatch is sized by the first value.
    const std::vector<int> sums = smoothSumBuffer.getData<int>();
    const int n = sums.empty() ? 0 : sums[0];
    // Counts above 999999 end the step without smoothing, while 999999 itself still goes on and is
    // limited to the list capacity below.
    if (n > 999999) {
        return;
    }
    // Buffers are bound per kernel, so those set for the paint kernel have to be set again for
    // this one.
    sendBuffersToKernel(applySmoothingKernel, hairStrandsBuffer, strandsGroomBuffer);
    computeShader->setBuffer(applySmoothingKernel, P::SMOOTH_INDICES_AND_FALLOFFS_READ,
                             smoothIndicesAndFalloffs);
    // The dispatch covers the listed entries and not the whole layer. The count is capped because
    // the list holds no more than its capacity, even when more records were counted.
    computeShader->dispatch(
        applySmoothingKernel,
        CSThread::toCsGroupsEditor(std::min(n, static_cast<int>(P::SMOOTH_LIST_CAPACITY))), 1, 1);
}

void FurCreator::flood() {
    if (!groomContainer) {
        return;
    }
    if (painterProperties->isGroomAllLayerAtOnce) {
        for (int i = 0; i < static_cast<int>(groomContainer->layers.size()); ++i) {
            floodLayerWithIndex(i);
        }
    } else {
        floodLayerWithIndex(groomContainer->activeLayerIndex);
    }
}

// Applies the brush settings to a whole layer without a hit point. It therefore sends the brush
// values itself instead of calling `sendCommonValuesToComputeShader()`, which also needs mouse
// positions.
void FurCreator::floodLayerWithIndex(int index) {
    loadResources();
    const FurRenderer* renderer = getFurRenderer();
    if (!computeShader || renderer == nullptr || !renderer->furContainer || !renderer->meshBaker ||
        index < 0 || index >= static_cast<int>(renderer->furContainer->layerStrandsList.size()) ||
        index >= static_cast<int>(groomContainer->layers.size())) {
        return;
    }
    const HairStrandLayer& furLayer =
        *renderer->furContainer->layerStrandsList[static_cast<std::size_t>(index)];
    const GroomLayer& groomLayer = *groomContainer->layers[static_cast<std::size_t>(index)];
    if (!furLayer.hairStrandsBuffer.isValid() || !groomLayer.strandsGroomBuffer.isValid()) {
        return;
    }
    // Buffers, record count, layer values and brush values must all be in place before the
    // dispatch, since the shader otherwise runs with whatever the last operation left behind.
    sendBuffersToKernel(floodKernel, furLayer.hairStrandsBuffer, groomLayer.strandsGroomBuffer);
    setLayerCount(index);
    sendLayerValuesToComputeShader(index);
    sendTwistValuesToComputeShader();
    computeShader->setInt(P::BRUSH_MENU_TYPE, painterProperties->type);
    computeShader->setFloat(P::BRUSH_INTENSITY, painterProperties->getMagnitudeIntensity());
    computeShader->setFloat(P::MASK_ERASE, painterProperties->maskErase ? 1.0f : 0.0f);
    computeShader->setVector(P::OVERRIDE_COLOR, painterProperties->overrideColor);
    computeShader->setFloat(P::OVERRIDE_INTENSITY, painterProperties->overrideIntensity);
    computeShader->setVector(P::RESET_VALUES, painterProperties->getResetValuesAsVector());
    computeShader->dispatch(
        floodKernel, CSThread::toCsGroupsEditor(renderer->furContainer->getLayerStrandsCount(index)), 1, 1);
    // The clump levels reuse the values sent above. Only the strand keyword, the two buffers and
    // the record count differ from the strand dispatch.
    computeShader->disableKeyword(P::IS_HAIR_STRAND);
    for (std::size_t i = 0; i < furLayer.clumpsModifiers.size() && i < groomLayer.clumpModifiers.size();
         ++i) {
        const engine::ComputeBuffer& clumps = furLayer.clumpsModifiers[i]->clumpsBuffer;
        const engine::ComputeBuffer& grooms = groomLayer.clumpModifiers[i]->clumpGroomBuffer;
        if (!clumps.isValid() || !grooms.isValid()) {
            continue;
        }
        const int count = static_cast<int>(clumps.count());
        computeShader->setInt(P::CURRENT_LAYER_STRANDS_COUNT, count);
        sendBuffersToKernel(floodKernel, clumps, grooms);
        computeShader->dispatch(floodKernel, CSThread::toCsGroupsEditor(count), 1, 1);
    }
    computeShader->enableKeyword(P::IS_HAIR_STRAND);
}

// Derives the strands of all layers from their grooms without changing the grooms. It uses the
// same passes as painting, with the paint keyword off, brush type −1 and an empty hit.
void FurCreator::updateAllLayerStrands() {
    loadResources();
    const FurRenderer* renderer = getFurRenderer();
    if (!computeShader || renderer == nullptr || !groomContainer) {
        return;
    }
    computeShader->disableKeyword(P::PAINT_GROOM);
    for (int i = 0; i < static_cast<int>(groomContainer->layers.size()); ++i) {
        if (!groomContainer->isFirstLayerStrandBufferInizialized() || !renderer->meshBaker ||
            !renderer->meshBaker->bakedMesh.isValid()) {
            continue;
        }
        // Hidden layers go through the strand pass as well, because that is how the hidden flag
        // reaches their strands. Their clump guides are left out.
        doPaintStrandsPass(-1, ZERO_RAY_HIT, glm::vec3(0.0f), glm::vec3(0.0f), false, i);
        if (!groomContainer->layers[static_cast<std::size_t>(i)]->isHidden) {
            doPaintClumpsPass(-1, ZERO_RAY_HIT, glm::vec3(0.0f), glm::vec3(0.0f), false, i);
        }
    }
    // Painting is switched on again as the normal state of the shader.
    computeShader->enableKeyword(P::PAINT_GROOM);
}

void FurCreator::sendCommonValuesToComputeShader(int brushMenuType, const MeshProperties& mouseHitPoint,
                                                 const glm::vec3& previousMouseHitPoint,
                                                 const glm::vec3& clickStartHitPoint) {
    const FurRenderer* renderer = getFurRenderer();
    computeShader->setInt(P::BRUSH_MENU_TYPE, brushMenuType);
    computeShader->setVector(P::MOUSE_HIT_POINT, point(mouseHitPoint.sourceVertex));
    computeShader->setVector(P::MOUSE_HIT_NORMAL, point(mouseHitPoint.sourceNormal));
    computeShader->setVector(P::PREVIOUS_MOUSE_HIT_POINT, point(previousMouseHitPoint));
    computeShader->setVector(P::CLICK_START_HIT_POINT, point(clickStartHitPoint));
    computeShader->setBool(P::DRAW_WIND_CONTRIBUTION, renderer != nullptr && renderer->drawWindContribution);
    // The matrices are sent with each pass, so a stroke uses the object's current position even if
    // it has moved since the last one.
    computeShader->setMatrix(P::LOCAL_TO_WORLD_MATRIX, transform().localToWorldMatrix());
    computeShader->setMatrix(P::WORLD_TO_LOCAL_MATRIX, transform().worldToLocalMatrix());
    // This matrix holds the rotation alone, which suits directions that must not be moved or
    // scaled.
    computeShader->setMatrix(P::LOCAL_TO_WORLD_ROTATION_MATRIX, glm::mat4_cast(transform().rotation()));
    computeShader->setFloat(P::BRUSH_SIZE, painterProperties->brushSize);
    computeShader->setFloat(P::BRUSH_FALLOFF, painterProperties->brushFalloff);
    computeShader->setFloat(P::BRUSH_OPACITY, painterProperties->brushOpacity);
    computeShader->setBool(P::IGNORE_NORMAL, painterProperties->isNormalIgnored);
    sendTwistValuesToComputeShader();
    computeShader->setVector(P::OVERRIDE_COLOR, painterProperties->overrideColor);
    computeShader->setFloat(P::OVERRIDE_INTENSITY, painterProperties->overrideIntensity);
    computeShader->setFloat(P::BRUSH_INTENSITY, painterProperties->getMagnitudeIntensity());
    computeShader->setFloat(P::MASK_ERASE, painterProperties->maskErase ? 1.0f : 0.0f);
    computeShader->setVector(P::RESET_VALUES, painterProperties->getResetValuesAsVector());
}

// An index without a layer sends nothing, so the shader keeps the values of the layer sent before.
void FurCreator::sendLayerValuesToComputeShader(int layerIndex) {
    if (!computeShader || !groomContainer || layerIndex < 0 ||
        layerIndex >= static_cast<int>(groomContainer->layers.size())) {
        return;
    }
    const GroomLayer& layer = *groomContainer->layers[static_cast<std::size_t>(layerIndex)];
    computeShader->setFloat(P::WORLD_SCALE, groomContainer->worldScale);
    computeShader->setFloat(P::MIN_SCALE_HEIGHT, layer.minHeight);
    computeShader->setFloat(P::MAX_SCALE_HEIGHT, layer.maxHeight);
    // Widths pass through a stretched scale and heights do not. Up to 0.1 a width is used as it
    // is, and beyond that it grows fifteen times as fast.
    computeShader->setFloat(P::MIN_SCALE_WIDTH, getInterpolatedWidth(layer.minWidth, 0.1f, 15.0f));
    computeShader->setFloat(P::MAX_SCALE_WIDTH, getInterpolatedWidth(layer.maxWidth, 0.1f, 15.0f));
    computeShader->setFloat(P::RANDOM_ROTATION_MULTIPLIER, layer.randomRotation);
    // The random part is relative to the layer's maximum height: a maximum of 2 with a
    // `randomHeight` of 0.25 sends 0.5.
    computeShader->setFloat(P::RANDOM_HEIGHT_MULTIPLIER, layer.maxHeight * layer.randomHeight);
    computeShader->setBool(P::IS_LAYER_HIDDEN, layer.isHidden);
}

void FurCreator::sendTwistValuesToComputeShader() {
    computeShader->setBool(P::IS_CLUMP_TWIST_SELECTED, painterProperties->isClumpTwistSelected);
    computeShader->setFloat(P::TWIST_SPREAD, painterProperties->twistSpread);
    computeShader->setFloat(P::TWIST_AMOUNT, painterProperties->twistAmount);
}

// Binds what both painting and flooding need. Bindings belong to one kernel, so this is called for
// each kernel and again whenever the buffer pair changes.
void FurCreator::sendBuffersToKernel(int kernel, const engine::ComputeBuffer& hairStrandsBuffer,
                                     const engine::ComputeBuffer& strandsGroomBuffer) {
    const FurRenderer* renderer = getFurRenderer();
    computeShader->setBuffer(kernel, P::SMOOTH_SUM_BUFFER, smoothSumBuffer);
    computeShader->setBuffer(kernel, P::STRAND_PROPERTIES, hairStrandsBuffer);
    computeShader->setBuffer(kernel, P::STRAND_GROOMS_BUFFER, strandsGroomBuffer);
    if (renderer != nullptr && renderer->meshBaker) {
        computeShader->setBuffer(kernel, P::SOURCE_MESH, renderer->meshBaker->bakedMesh);
    }
}

void FurCreator::setLayerCount(int layerIndex) {
    const FurRenderer* renderer = getFurRenderer();
    // Without a renderer or fur asset the count becomes 0, so no count of an earlier layer stays
    // in the shader.
    const int count = renderer != nullptr && renderer->furContainer
                          ? renderer->furContainer->getLayerStrandsCount(layerIndex)
                          : 0;
    computeShader->setInt(P::CURRENT_LAYER_STRANDS_COUNT, count);
}

// Sends the changed layer values at once but leaves the strands to the next `update()`, which
// waits until the strand buffers are valid.
void FurCreator::UpdateRuntimeLayerEdit(int layerIndex) {
    loadResources();
    sendLayerValuesToComputeShader(layerIndex);
    needsUpdate = true;
}

// The two parts meet at the threshold, so there is no jump. With threshold 0.1 and multiplier 15,
// a value of 0.3 gives 0.2 × 15 + 0.1 = 3.1, while 0.05 stays 0.05.
float FurCreator::getInterpolatedWidth(float value, float threshold, float multiplier) {
    return value <= threshold ? value : (value - threshold) * multiplier + threshold;
}

bool FurCreator::needsToAddStrandsAutomatically() const {
    const FurRenderer* renderer = getFurRenderer();
    return renderer != nullptr && renderer->meshBaker && renderer->furContainer;
}

void FurCreator::addStrands() {
    loadResources();
    if (!groomContainer || !needsToAddStrandsAutomatically()) {
        return;
    }
    if (addStrandsSequence) {
        // Two placements would write to the same arrays, so a running one is stopped before its
        // handle is replaced.
        addStrandsSequence->cancel();
    }
    addStrandsSequence = std::make_shared<AddStrandsSequence>(*this);
    addStrandsSequence->start();
}

void FurCreator::addLayer() {
    groomContainer->addNewLayer();
    addStrands();
}

void FurCreator::addClump() {
    if (const auto layer = getActiveLayer()) {
        layer->addClumpModifier();
        // The whole layer is placed again, since clump levels are built as the last stage of the
        // strand sequence.
        addStrands();
    }
}

void FurCreator::setActiveLayerIndex(int index) {
    groomContainer->activeLayerIndex = index;
}

void FurCreator::hideOrShowLayer(int index) {
    if (index < 0 || index >= static_cast<int>(groomContainer->layers.size())) {
        return;
    }
    auto& layer = *groomContainer->layers[static_cast<std::size_t>(index)];
    layer.isHidden = !layer.isHidden;
    // Only the flag changes and the strand arrays stay, so showing the layer again needs no new
    // placement.
    updateAllLayerStrands();
}

void FurCreator::recreateFur() {
    if (const FurRenderer* renderer = getFurRenderer(); renderer != nullptr && renderer->furContainer) {
        renderer->furContainer->recreateAll.invoke();
    }
    needsUpdate = true;
}

// The undo state is recorded before anything changes. The readback is only started here, and the
// sequence does the duplication once the values have arrived.
void FurCreator::duplicateLayer(int index) {
    undoRecorder.appendUndo(groomContainer.get());
    copyBuffersToNative();
    startSequence(duplicateSequence(this, index));
}

engine::Sequence FurCreator::duplicateSequence(FurCreator* self, int index) {
    if (self->showToastMessage) {
        self->showToastMessage("Layer Duplicated. You may need to groom to see the new Layer!");
    }
    co_await engine::waitSeconds(0.5f);
    const FurRenderer* renderer = self->getFurRenderer();
    if (renderer == nullptr || !renderer->furContainer) {
        co_return;
    }
    // The conversions must be finished before the arrays are copied, or the duplicate would be
    // made from older values.
    renderer->furContainer->waitForReadbacks();
    self->groomContainer->waitForReadbacks();
    self->groomContainer->duplicateLayer(index);
    // Both assets duplicate the same index, which keeps their layer lists in step.
    renderer->furContainer->duplicateLayer(index);
    self->groomContainer->invalidate();
    if (const auto active = self->getActiveLayer()) {
        active->clearPermanentlyDeletedBackup();
    }
    self->recreateFur();
}

void FurCreator::deleteLayer(int index) {
    startSequence(deleteSequence(this, index));
}

engine::Sequence FurCreator::deleteSequence(FurCreator* self, int index) {
    // The removal waits for the next frame, so the caller can finish its current pass over the
    // layers first.
    co_await engine::nextFrame();
    const FurRenderer* renderer = self->getFurRenderer();
    self->groomContainer->removeLayer(index);
    if (renderer != nullptr && renderer->furContainer) {
        renderer->furContainer->removeLayer(index);
    }
    // Layers behind the removed one move down by one, and the active index follows. With layer 2
    // active, removing 1 or 2 makes 1 active, while removing 3 changes nothing.
    if (self->groomContainer->activeLayerIndex >= index) {
        self->groomContainer->activeLayerIndex -= 1;
    }
    self->groomContainer->invalidate();
    self->recreateFur();
}

void FurCreator::removeClumpModifier(int index) {
    startSequence(removeClumpSequence(this, index));
}

engine::Sequence FurCreator::removeClumpSequence(FurCreator* self, int index) {
    co_await engine::nextFrame();
    if (const auto layer = self->getActiveLayer()) {
        layer->removeClumpModifier(index);
    }
    if (const FurRenderer* renderer = self->getFurRenderer(); renderer != nullptr && renderer->furContainer) {
        renderer->furContainer->removeClumpModifier(self->groomContainer->activeLayerIndex, index);
    }
    // Removing a level breaks the chain of ties from strands to guides to parent guides, so the
    // active layer is placed anew.
    self->addStrands();
}

void FurCreator::permanentlyDeleteMaskedStrands(std::function<void()> endAction) {
    startSequence(permanentDeleteSequence(this, std::move(endAction)));
}

// Moves masked strands and their grooms out of the layers into the deleted lists, which a later
// placement takes as inputs. `endAction` is called only when the run reaches its end, not after an
// early return.
engine::Sequence FurCreator::permanentDeleteSequence(FurCreator* self, std::function<void()> endAction) {
    const FurRenderer* renderer = self->getFurRenderer();
    if (renderer == nullptr || !renderer->furContainer) {
        co_return;
    }
    // Painting changes the GPU buffers, so the arrays know nothing of the latest mask until this
    // readback is done.
    renderer->furContainer->copyValuesFromComputeBufferToNativeObject();
    self->groomContainer->copyValuesFromComputeBufferToNativeObject();
    co_await engine::waitSeconds(1.0f);
    renderer = self->getFurRenderer();
    if (renderer == nullptr || !renderer->furContainer) {
        co_return;
    }
    FurContainer& fur = *renderer->furContainer;
    fur.waitForReadbacks();
    self->groomContainer->waitForReadbacks();
    // Only layers present in both assets can be split, so the shorter list sets the limit.
    const std::size_t layers = std::min(fur.layerStrandsList.size(), self->groomContainer->layers.size());
    for (std::size_t i = 0; i < layers; ++i) {
        HairStrandLayer& furLayer = *fur.layerStrandsList[i];
        GroomLayer& groomLayer = *self->groomContainer->layers[i];
        const auto strands = furLayer.layerHairStrands.get();
        const auto grooms = groomLayer.strandsGroomOneToOne.get();
        // Strand k pairs with groom k; a layer whose arrays do not pair up is left alone.
        if (strands->size() != grooms->size()) {
            continue;
        }
        std::vector<HairStrand> keptStrands;
        std::vector<StrandGroom> keptGrooms;
        // The lists start with what was deleted before, so repeated deletions add up.
        std::vector<HairStrand> deletedStrands = groomLayer.getPermanentlyDeletedStrands();
        std::vector<StrandGroom> deletedGrooms = groomLayer.getPermanentlyDeletedGrooms();
        for (std::size_t k = 0; k < strands->size(); ++k) {
            // A strand is kept while its x scale is above 0. Scales of 1, 0 and 0.5 keep the first
            // and third strand and move the second, and the groom goes the same way, so the pairs
            // stay matched.
            const bool kept = (*strands)[k].scaleMatrix.x > 0.0f;
            (kept ? keptStrands : deletedStrands).push_back((*strands)[k]);
            (kept ? keptGrooms : deletedGrooms).push_back((*grooms)[k]);
        }
        // All four arrays are replaced in this step without a wait between them, so no other
        // coroutine step sees strands and grooms of different lengths.
        furLayer.layerHairStrands.set(std::move(keptStrands));
        groomLayer.strandsGroomOneToOne.set(std::move(keptGrooms));
        groomLayer.permanentlyDeletedStrands.set(std::move(deletedStrands));
        groomLayer.permanentlyDeletedGrooms.set(std::move(deletedGrooms));
    }
    self->groomContainer->invalidate();
    self->recreateFur();
    co_await engine::waitSeconds(0.2f);
    if (endAction) {
        endAction();
    }
}

// Adds a single strand to the active layer at a world position on the given triangle, without
// running a placement.
void FurCreator::addPreviewStrandAtPosition(const glm::vec3& hitPoint, int triangleIndex) {
    loadResources();
    const FurRenderer* renderer = getFurRenderer();
    if (renderer == nullptr || !renderer->meshBaker || !renderer->meshBaker->sourceMesh ||
        !renderer->furContainer || !groomContainer) {
        return;
    }
    const engine::Mesh& mesh = *renderer->meshBaker->sourceMesh;
    const std::vector<int> indices = mesh.triangles();
    const auto t = static_cast<std::size_t>(triangleIndex);
    // Triangle t uses the entries 3t to 3t + 2, so triangle 4 needs 12, 13 and 14 and at least 15
    // indices. The test for a negative index comes first because the cast above turns it into a
    // huge number.
    if (triangleIndex < 0 || 3 * t + 2 >= indices.size()) {
        return;
    }
    const int i1 = indices[3 * t];
    const int i2 = indices[3 * t + 1];
    const int i3 = indices[3 * t + 2];
    const auto& vertices = mesh.vertices();
    const auto vertexCount = static_cast<int>(vertices.size());
    if (std::max({i1, i2, i3}) >= vertexCount || std::min({i1, i2, i3}) < 0) {
        return;
    }
    // The mesh vertices are in local space, so the hit point is taken there too. The 1 in the
    // fourth component makes the translation count.
    const glm::vec3 local = glm::vec3(transform().worldToLocalMatrix() * glm::vec4(hitPoint, 1.0f));
    const PointOnMesh point{local,
                            i1,
                            i2,
                            i3,
                            vertices[static_cast<std::size_t>(i1)],
                            vertices[static_cast<std::size_t>(i2)],
                            vertices[static_cast<std::size_t>(i3)]};
    FurContainer& fur = *renderer->furContainer;
    // A negative active index is treated as layer 0 before it is used as an unsigned position.
    const auto active = static_cast<std::size_t>(std::max(groomContainer->activeLayerIndex, 0));
    if (active >= fur.layerStrandsList.size()) {
        return;
    }
    // The stored array is copied, extended and set as a whole, so anyone still holding the old
    // array does not see it change.
    std::vector<HairStrand> strands = *fur.layerStrandsList[active]->layerHairStrands.get();
    strands.push_back(createPointAtPosition(point, mesh.uv(0)));
    fur.layerStrandsList[active]->layerHairStrands.set(std::move(strands));
    fur.NeedsUpdate = true;
    // The buffers still have the old strand count and must be made again to take in the new
    // strand.
    fur.recreateAll.invoke();
}

void FurCreator::setCardPreset(const std::string& postfix, bool isAlpha) {
    groomContainer->isUsingCardPreset = true;
    if (const auto layer = getActiveLayer()) {
        layer->setCardPreset();
    }
    if (FurRenderer* renderer = getFurRenderer()) {
        renderer->materialPostfix = postfix;
        // Level of detail is switched off for each card preset, while sorting and frustum culling
        // both follow `isAlpha`.
        if (renderer->furRendererSettings) {
            renderer->furRendererSettings->enableLod = false;
            renderer->furRendererSettings->isAlphaSortingEnabled = isAlpha;
            renderer->furRendererSettings->isFrustumCullingEnabled = isAlpha;
        }
        // The material is made again last, after the new postfix has been stored.
        renderer->recreateMaterial();
    }
}

// This only starts the readbacks. Code that needs the arrays afterwards has to call
// `waitForReadbacks()` on the containers first.
void FurCreator::copyBuffersToNative() {
    if (groomContainer) {
        groomContainer->copyValuesFromComputeBufferToNativeObject();
    }
    if (const FurRenderer* renderer = getFurRenderer(); renderer != nullptr && renderer->furContainer) {
        renderer->furContainer->copyValuesFromComputeBufferToNativeObject();
        renderer->furContainer->copyClumpValuesFromComputeBufferToNativeObject();
    }
}

void FurCreator::copyBuffersToNativeDelayed() {
    // The pending copy is dropped and the wait begins again, so a row of quick calls ends in one
    // readback. Calls at 0 and 0.6 seconds lead to a single copy at about 1.6 seconds.
    stopSequence(copyToNativeDelayed_);
    copyToNativeDelayed_ = startSequence(delayedCopy(this));
}

engine::Sequence FurCreator::delayedCopy(FurCreator* self) {
    co_await engine::waitSeconds(1.0f);
    self->copyBuffersToNative();
}

std::shared_ptr<GroomLayer> FurCreator::getActiveLayer() const {
    return groomContainer ? groomContainer->getActiveLayer() : nullptr;
}

void FurCreator::pushUndo() {
    if (!groomContainer) {
        return;
    }
    groomContainer->invalidate();
    needsUpdate = true;
    undoRecorder.undoCallback(groomContainer.get());
}

// Builds a strand with neutral values at a point on a triangle. The position is kept as vertex
// indices and weights, so the root can follow the mesh when it deforms.
HairStrand FurCreator::createPointAtPosition(const PointOnMesh& point, const std::vector<glm::vec2>& uvs) {
    const Barycentric b = BaryCentricExtensions::creatBaryCentricMeshCoordinates(point);
    // The inputs are the triangle's vertex indices and not the position, and the two calls mix
    // them differently so that the offsets in u and v can differ.
    const float r1 = Extensions::rand(
        {static_cast<float>(point.triangleIndex2), static_cast<float>(point.triangleIndex3)});
    const float r2 = Extensions::rand(
        {static_cast<float>(point.triangleIndex1), static_cast<float>(3 * point.triangleIndex3)});
    HairStrand strand;
    // −1 means that the strand is not tied to a clump guide yet.
    strand.clumpIndices = -1;
    strand.barycentricCoordinates = {b.u, b.v, b.w};
    // Each offset is either 0 or 0.5, which picks one of four halves-by-halves parts of the
    // texture. A value of 0.6 gives 60 > 50 and so 0.5, while exactly 0.5 gives 0.
    strand.uvOffset = {r1 * 100.0f > 50.0f ? 0.5f : 0.0f, r2 * 100.0f > 50.0f ? 0.5f : 0.0f};
    strand.scaleMatrix = glm::vec3(1.0f);
    strand.rootAndOrientationMatrix = glm::mat4(0.0f);
    strand.uv = b.interpolatedUv(uvs);
    strand.triangles = {static_cast<float>(point.triangleIndex1), static_cast<float>(point.triangleIndex2),
                        static_cast<float>(point.triangleIndex3)};
    strand.bend = glm::vec4(1.0f);
    strand.windContribution = 0.0f;
    strand.clumpMask = 0.0f;
    strand.twist = glm::vec4(0.0f);
    strand.overrideColor = glm::vec4(0.0f);
    return strand;
}

} // namespace PlumoGroomingTool
