/*
 * Runs one placement of a layer's strands as a coroutine spread over many frames. GPU values are
 * read back first so the job can inherit from current grooms, the job then scatters the points,
 * and its results replace the strand and groom arrays stored for the same layer index. Clump
 * levels come after that, because the finest one is tied to the strands just stored. `start()`
 * needs the object to be owned by a `shared_ptr`, and since the coroutine works through a
 * reference to the authoring component, that component has to outlive the run or cancel it.
 */
#include "PlumoGroomingTool/authoring/AddStrandsSequence.h"

#include "PlumoGroomingTool/authoring/FurCreator.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "PlumoGroomingTool/runtime/MeshBaker.h"
#include "engine/core/Log.h"

#include <string>

namespace PlumoGroomingTool {

AddStrandsSequence::AddStrandsSequence(FurCreator& furCreator_) : furCreator(furCreator_) {}

// The job may still be running when the last owner lets go, so it is told to stop here.
AddStrandsSequence::~AddStrandsSequence() {
    if (pointsOnMeshJob) {
        pointsOnMeshJob->cancel();
    }
}

std::shared_ptr<AddStrandsSequence> AddStrandsSequence::start() {
    handle_ = furCreator.startSequence(run(shared_from_this()));
    return shared_from_this();
}

// The coroutine is stopped first, so it cannot store results while the job winds down. The clump
// placement runs as a sequence of its own and would carry on if it were not cancelled too.
void AddStrandsSequence::cancel() {
    furCreator.stopSequence(handle_);
    if (pointsOnMeshJob) {
        pointsOnMeshJob->cancel();
    }
    isCancelled = true;
    if (currentClumpSequence) {
        currentClumpSequence->cancel();
    }
}

// The stretch begins at 0.005, so the curve has no jump there. A distance of 0.01 becomes 0.005 ×
// 4 + 0.005 = 0.025, and a `worldScale` of 2 then halves it to 0.0125. Without an active layer the
// distance is 0.0007 before scaling.
float AddStrandsSequence::getInterpolatedStrandsDistance() const {
    const auto& groom = furCreator.groomContainer;
    const auto layer = groom->getActiveLayer();
    float d = layer ? layer->distanceBetweenStrands : 0.0007f;
    if (d > 0.005f) {
        d = (d - 0.005f) * 4.0f + 0.005f;
    }
    return d / groom->worldScale;
}

std::vector<HairStrand>
AddStrandsSequence::getLayerExistingHairStrands(const FurRenderer& furRenderer, int activeLayerIndex,
                                                const std::vector<HairStrand>& permanentlyDeletedStrands) {
    std::vector<HairStrand> strands;
    const auto& fur = furRenderer.furContainer;
    if (fur && activeLayerIndex >= 0 && activeLayerIndex < static_cast<int>(fur->layerStrandsList.size())) {
        // The array is copied, so appending below does not change the one stored in the fur asset.
        strands = *fur->layerStrandsList[static_cast<std::size_t>(activeLayerIndex)]->layerHairStrands.get();
    }
    strands.insert(strands.end(), permanentlyDeletedStrands.begin(), permanentlyDeletedStrands.end());
    return strands;
}

// `self` is passed by value and lives in the coroutine frame, which keeps the sequence object
// alive across each suspension.
engine::Sequence AddStrandsSequence::run(std::shared_ptr<AddStrandsSequence> self) {
    FurCreator& creator = self->furCreator;
    co_await engine::waitSeconds(0.4f);
    creator.setIsFurStrandsProgressVisible(true);
    co_await engine::nextFrame();

    FurRenderer* renderer = creator.getFurRenderer();
    if (renderer == nullptr || !renderer->meshBaker) {
        co_return;
    }
    if (renderer->furContainer) {
        renderer->furContainer->copyValuesFromComputeBufferToNativeObject();
    }
    creator.groomContainer->copyValuesFromComputeBufferToNativeObject();
    co_await engine::waitSeconds(0.5f);
    // The conversions usually finished long ago; waiting for them makes sure nothing stale is inherited.
    if (renderer->furContainer) {
        renderer->furContainer->waitForReadbacks();
    }
    creator.groomContainer->waitForReadbacks();
    // The raw pointer was taken before the wait, and the component or its baker may be gone by
    // now.
    renderer = creator.getFurRenderer();
    if (renderer == nullptr || !renderer->meshBaker) {
        co_return;
    }

    // Index and layer are fixed here for the rest of the run, so the results reach this layer even
    // if another one becomes active while the job works.
    const int k = creator.groomContainer->activeLayerIndex;
    const auto groomLayer = creator.groomContainer->getActiveLayer();
    auto job = std::make_shared<PointsOnMeshJob>();
    job->distanceBetweenStrands = self->getInterpolatedStrandsDistance();
    job->furCreator = &creator;
    job->seed = creator.placementSeed;
    job->mesh = renderer->meshBaker->sourceMesh;
    job->existingGrooms = groomLayer->getExistingGroomsAndPermanentlyDeleted();
    job->existingHairStrands =
        getLayerExistingHairStrands(*renderer, k, groomLayer->getPermanentlyDeletedStrands());
    job->layerIndex = static_cast<float>(k);
    self->pointsOnMeshJob = job;
    job->start();
    // Acquire order lets the result arrays be read below once the flag is seen set, given that the
    // job stores it with release order or stronger.
    while (!job->isCompleted.load(std::memory_order_acquire)) {
        co_await engine::waitSeconds(0.1f);
    }
    renderer = creator.getFurRenderer();
    if (self->isCancelled || renderer == nullptr) {
        co_return;
    }

    if (!renderer->furContainer) {
        renderer->furContainer = std::make_shared<FurContainer>();
        renderer->currentFurContainerID = renderer->furContainer->id;
        renderer->onValidate();
    }
    // This owning copy keeps the asset alive over the later waits, even if the renderer is given
    // another one.
    const std::shared_ptr<FurContainer> furAsset = renderer->furContainer;
    FurContainer& fur = *furAsset;
    // A missing layer is appended at the end, which is slot `k` when the list held exactly `k`
    // entries.
    if (static_cast<int>(fur.layerStrandsList.size()) < k + 1) {
        auto layer = std::make_shared<HairStrandLayer>();
        layer->layerHairStrands.set(job->createdHairStrands);
        layer->setupCardShape(creator.groomContainer->isUsingCardPreset);
        fur.layerStrandsList.push_back(std::move(layer));
    } else {
        fur.layerStrandsList[static_cast<std::size_t>(k)]->layerHairStrands.set(job->createdHairStrands);
    }
    groomLayer->strandsGroomOneToOne.set(job->createdStrandGrooms);
    fur.copyClumpValuesFromComputeBufferToNativeObject();

    const int levels = static_cast<int>(groomLayer->clumpModifiers.size());
    if (levels > 0) {
        co_await engine::waitSeconds(0.5f);
        fur.waitForReadbacks();
        HairStrandLayer& furLayer = *fur.layerStrandsList[static_cast<std::size_t>(k)];
        // The fur side needs a slot for each groom level before the placements index into it.
        while (static_cast<int>(furLayer.clumpsModifiers.size()) < levels) {
            furLayer.clumpsModifiers.push_back(std::make_shared<ClumpModifierLayer>());
        }
        // A parent level is tied to the guides of the next finer level, which must therefore exist
        // already. With three levels, 2 is placed first and ties the strands, then 1 and 0 run as
        // parent levels.
        for (int c = levels - 1; c >= 0 && !self->isCancelled; --c) {
            const float spacing = groomLayer->clumpModifiers[static_cast<std::size_t>(c)]->clumpsSpacing /
                                  creator.groomContainer->worldScale;
            auto clumps =
                std::make_shared<AddClumpsSequence>(creator, k, c, spacing, levels > 1 && c < levels - 1);
            self->currentClumpSequence = clumps->start();
            co_await engine::waitSeconds(0.1f);
            // A cancelled placement also counts as completed, so this wait ends either way.
            while (!clumps->IsCompleted()) {
                co_await engine::waitSeconds(0.1f);
            }
        }
        if (self->isCancelled) {
            co_return;
        }
    }

    creator.groomContainer->clearApplyTextureState();
    creator.setIsFurStrandsProgressVisible(false);
    if (!creator.IsFirstLoad()) {
        co_await engine::waitSeconds(0.2f);
    }
    creator.setIsFirstLoad(false);
    creator.groomContainer->invalidate();
    // The deleted strands and grooms were already passed to the job as inputs, so the backup has
    // served its purpose.
    groomLayer->clearPermanentlyDeletedBackup();
    fur.recreateAll.invoke();
    creator.needsUpdate = true;
    engine::Log::info("Completed calculating strands/cards. Final count: " +
                      std::to_string(job->output.size()));
    co_await engine::waitSeconds(1.0f);
    creator.copyBuffersToNative();
}

} // namespace PlumoGroomingTool
