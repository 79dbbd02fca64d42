#pragma once

#include "PlumoGroomingTool/authoring/PointsOnMeshJob.h"
#include "engine/core/SequenceRunner.h"

#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

namespace PlumoGroomingTool {

class FurCreator;

/// Places the clump guides of one clump level of a fur layer and ties every strand (or, for a parent level,
/// every guide of the next finer level) to its nearest guide.
class AddClumpsSequence : public std::enable_shared_from_this<AddClumpsSequence> {
public:
    /// A placement of clump level `clumpIndex` of layer `layerIndex` with guides `distanceBetweenClumps`
    /// apart.
    AddClumpsSequence(FurCreator& furCreator, int layerIndex, int clumpIndex, float distanceBetweenClumps,
                      bool isParentClump);
    ~AddClumpsSequence();

    /// The authoring component the sequence runs on.
    FurCreator& furCreator;
    /// The fur layer whose clump level is placed.
    int layerIndex = 0;
    /// The clump level.
    int clumpIndex = 0;
    /// Spacing of the guides, in mesh units.
    float distanceBetweenClumps = 0.05f;
    /// The level's guides attract the next finer level's guides instead of the strands.
    bool isParentClump = false;
    /// Set by `cancel()`.
    bool isCancelled = false;
    /// The running (or last) placement job.
    std::shared_ptr<PointsOnMeshJob> pointsOnMeshJob;
    /// The source mesh's vertex positions, copied when started.
    std::vector<glm::vec3> sourceMeshVertices;

    /// Copies the source vertices and starts the sequence on the authoring component.
    std::shared_ptr<AddClumpsSequence> start();
    /// Stops the sequence and its job.
    void cancel();
    /// The job completed and its guides are connected, or the sequence was cancelled.
    bool IsCompleted() const { return connected_ || isCancelled; }
    /// The connection step: logs the guide count, ties the targets to their nearest guides and stores the
    /// guides and their grooms in the fur and groom assets.
    std::function<void()> connectClumpsToStrandsOrChildClumps();

private:
    static engine::Sequence run(std::shared_ptr<AddClumpsSequence> self);

    bool connected_ = false;
    engine::SequenceHandle handle_;
};

} // namespace PlumoGroomingTool
