/*
 * Generates the guide strands of one clump modifier on the source mesh and ties the strands below
 * them to the closest guide. Starting it launches a coroutine that collects the existing strands
 * and grooms, hands them to a placement job and polls until that job is done. The results are then
 * written to the fur and groom assets in one go. Coroutine, job and connection step share this
 * object, so it has to live in a shared pointer. Cancelling before the connection leaves the
 * assets untouched by it.
 */
#include "PlumoGroomingTool/authoring/AddClumpsSequence.h"

#include "PlumoGroomingTool/authoring/AddStrandsSequence.h"
#include "PlumoGroomingTool/authoring/Barycentric.h"
#include "PlumoGroomingTool/authoring/FurCreator.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "PlumoGroomingTool/runtime/MeshBaker.h"
#include "engine/core/Log.h"
#include "engine/render/Mesh.h"

#include <cmath>
#include <string>

namespace PlumoGroomingTool {

AddClumpsSequence::AddClumpsSequence(FurCreator& furCreator_, int layerIndex_, int clumpIndex_,
                                     float distanceBetweenClumps_, bool isParentClump_)
    : furCreator(furCreator_), layerIndex(layerIndex_), clumpIndex(clumpIndex_),
      distanceBetweenClumps(distanceBetweenClumps_), isParentClump(isParentClump_) {}

// The coroutine holds a shared pointer to this object, so this cannot run while the coroutine's
// frame exists. The job is held separately and may outlive the object, hence the cancel.
AddClumpsSequence::~AddClumpsSequence() {
    if (pointsOnMeshJob) {
        pointsOnMeshJob->cancel();
    }
}

// Needs an object already owned by a `std::shared_ptr`, since `shared_from_this` throws otherwise.
std::shared_ptr<AddClumpsSequence> AddClumpsSequence::start() {
    const FurRenderer* renderer = furCreator.getFurRenderer();
    if (renderer != nullptr && renderer->meshBaker && renderer->meshBaker->sourceMesh) {
        // Used later to turn each target's triangle into a position. Without a source mesh the
        // list stays empty, and the connection step then finds no valid index and leaves the
        // targets' clump indices alone.
        sourceMeshVertices = renderer->meshBaker->sourceMesh->vertices();
    }
    handle_ = furCreator.startSequence(run(shared_from_this()));
    return shared_from_this();
}

void AddClumpsSequence::cancel() {
    // The sequence is stopped before the job, so that the coroutine does not go on to connect the
    // results of a cancelled job. The job may still be null if the coroutine never got as far as
    // creating it.
    furCreator.stopSequence(handle_);
    if (pointsOnMeshJob) {
        pointsOnMeshJob->cancel();
    }
    isCancelled = true;
}

// `self` is taken by value on purpose: the copy lives in the coroutine's frame and keeps the
// object alive across every wait, even if the caller drops its pointer.
engine::Sequence AddClumpsSequence::run(std::shared_ptr<AddClumpsSequence> self) {
    FurCreator& creator = self->furCreator;
    FurRenderer* renderer = creator.getFurRenderer();
    if (renderer == nullptr || !renderer->furContainer || !renderer->meshBaker ||
        self->layerIndex >= static_cast<int>(renderer->furContainer->layerStrandsList.size())) {
        self->isCancelled = true;
        co_return;
    }
    const auto groomLayer = creator.groomContainer->getActiveLayer();
    const HairStrandLayer& furLayer =
        *renderer->furContainer->layerStrandsList[static_cast<std::size_t>(self->layerIndex)];
    auto job = std::make_shared<PointsOnMeshJob>();
    const auto c = static_cast<std::size_t>(self->clumpIndex);
    // A modifier that already has guides passes those to the job. With no such modifier, or an
    // empty one, the strands of the layer stand in, the permanently deleted ones being handed over
    // for the lookup.
    if (c < furLayer.clumpsModifiers.size() && !furLayer.clumpsModifiers[c]->clumps.empty()) {
        job->existingHairStrands = *furLayer.clumpsModifiers[c]->clumps.get();
    } else {
        job->existingHairStrands = AddStrandsSequence::getLayerExistingHairStrands(
            *renderer, self->layerIndex, groomLayer->getPermanentlyDeletedStrands());
    }
    if (c < groomLayer->clumpModifiers.size() && !groomLayer->clumpModifiers[c]->strandsGroom.empty()) {
        job->existingGrooms = *groomLayer->clumpModifiers[c]->strandsGroom.get();
    } else {
        job->existingGrooms = groomLayer->getExistingGroomsAndPermanentlyDeleted();
    }
    job->distanceBetweenStrands = self->distanceBetweenClumps;
    job->furCreator = &creator;
    job->seed = creator.placementSeed;
    job->isClumpJob = true;
    job->mesh = renderer->meshBaker->sourceMesh;
    // Stored before the job starts, so that `cancel` and the destructor can reach it from the
    // first moment.
    self->pointsOnMeshJob = job;
    job->start();
    // The job signals its end through this flag alone. Waiting in slices of 0.1 seconds hands
    // control back to the caller's loop, at the price of noticing the end up to about that much
    // later. The acquire load pairs with a release store, so that the job's results can be read
    // after the loop.
    while (!job->isCompleted.load(std::memory_order_acquire)) {
        co_await engine::waitSeconds(0.1f);
    }
    // The connection writes the fur and groom assets, so it runs here on the main thread, before anything
    // reads the new guides.
    self->connectClumpsToStrandsOrChildClumps()();
    self->connected_ = true;
}

// The returned function captures a bare `this` and dereferences the job, so it must be called
// while the object lives and after the job has been created and completed. `run` does so by
// calling it at once.
std::function<void()> AddClumpsSequence::connectClumpsToStrandsOrChildClumps() {
    return [this] {
        const PointsOnMeshJob& job = *pointsOnMeshJob;
        engine::Log::info("Add clump guides Complete: " + std::to_string(job.createdHairStrands.size()));
        FurRenderer* renderer = furCreator.getFurRenderer();
        // Checked again although `run` did so at the start: the renderer or its layers may have
        // changed during the wait.
        if (renderer == nullptr || !renderer->furContainer ||
            layerIndex >= static_cast<int>(renderer->furContainer->layerStrandsList.size())) {
            return;
        }
        HairStrandLayer& furLayer =
            *renderer->furContainer->layerStrandsList[static_cast<std::size_t>(layerIndex)];
        const auto c = static_cast<std::size_t>(clumpIndex);
        if (c >= furLayer.clumpsModifiers.size()) {
            return;
        }
        // A parent clump gathers the guides of the next modifier, any other clump the strands
        // themselves. With 3 modifiers, parent index 0 targets the guides of modifier 1; index 2
        // has no successor and falls back to the layer's strands.
        SharedArray<HairStrand>& targetArray = isParentClump && c + 1 < furLayer.clumpsModifiers.size()
                                                   ? furLayer.clumpsModifiers[c + 1]->clumps
                                                   : furLayer.layerHairStrands;
        // Works on a copy, which is put back as a whole once every target has been handled.
        std::vector<HairStrand> targets = *targetArray.get();
        const auto inside = [this](float index) {
            return index >= 0.0f && index < static_cast<float>(sourceMeshVertices.size());
        };
        for (HairStrand& target : targets) {
            // Vertex indices are stored as floats. They are truncated before the range test, so
            // the value tested is the one used as an index: 7.9 reads vertex 7.
            const glm::vec3 t(std::trunc(target.triangles.x), std::trunc(target.triangles.y),
                              std::trunc(target.triangles.z));
            if (!inside(t.x) || !inside(t.y) || !inside(t.z)) {
                // A target whose triangle does not fit the mesh keeps its previous clump indices.
                continue;
            }
            const glm::vec3 p = Barycentric::interpolateV3(sourceMeshVertices[static_cast<std::size_t>(t.x)],
                                                           sourceMeshVertices[static_cast<std::size_t>(t.y)],
                                                           sourceMeshVertices[static_cast<std::size_t>(t.z)],
                                                           target.barycentricCoordinates);
            target.clumpIndices = job.getClosestClumpGuideIndex(p, 1);
        }
        targetArray.set(std::move(targets));
        // The indices just stored in the targets come from this job's guides, so both must be
        // replaced together; either one alone would pair strands with guides of another run.
        furLayer.clumpsModifiers[c]->clumps.set(job.createdHairStrands);
        // The groom may have fewer layers than the fur. In that case only the fur side is updated.
        const auto groomLayer =
            furCreator.groomContainer->layers.size() > static_cast<std::size_t>(layerIndex)
                ? furCreator.groomContainer->layers[static_cast<std::size_t>(layerIndex)]
                : nullptr;
        if (groomLayer && c < groomLayer->clumpModifiers.size()) {
            groomLayer->clumpModifiers[c]->strandsGroom.set(job.createdStrandGrooms);
            groomLayer->clumpModifiers[c]->needsUpdate = true;
        }
    };
}

} // namespace PlumoGroomingTool
