#pragma once

#include "PlumoGroomingTool/authoring/AddClumpsSequence.h"
#include "PlumoGroomingTool/authoring/PointsOnMeshJob.h"
#include "PlumoGroomingTool/runtime/HairStrand.h"
#include "engine/core/SequenceRunner.h"

#include <memory>
#include <vector>

namespace PlumoGroomingTool {

class FurCreator;
class FurRenderer;

/// Places the strands of the groom asset's active layer: reads the GPU grooms back, scatters the layer with
/// one `PointsOnMeshJob` (new strands inherit the grooms of the nearest old ones), stores the result in the
/// fur and groom assets, then places every clump level, finest first.
class AddStrandsSequence : public std::enable_shared_from_this<AddStrandsSequence> {
public:
    /// A placement of the active layer of `furCreator`'s groom asset.
    explicit AddStrandsSequence(FurCreator& furCreator);
    ~AddStrandsSequence();

    /// The authoring component the sequence runs on.
    FurCreator& furCreator;
    /// Set by `cancel()`.
    bool isCancelled = false;
    /// The running (or last) placement job.
    std::shared_ptr<PointsOnMeshJob> pointsOnMeshJob;
    /// The clump level placement that runs, if any.
    std::shared_ptr<AddClumpsSequence> currentClumpSequence;

    /// Starts the sequence on the authoring component.
    std::shared_ptr<AddStrandsSequence> start();
    /// Stops the sequence, its job and its current clump sequence; results already stored stay.
    void cancel();
    /// The active layer's job spacing: d up to 0.005, beyond it (d − 0.005) × 4 + 0.005; ÷ `worldScale`.
    float getInterpolatedStrandsDistance() const;
    /// The strands of fur layer `activeLayerIndex` (none without that layer) followed by
    /// `permanentlyDeletedStrands`.
    static std::vector<HairStrand>
    getLayerExistingHairStrands(const FurRenderer& furRenderer, int activeLayerIndex,
                                const std::vector<HairStrand>& permanentlyDeletedStrands);

private:
    static engine::Sequence run(std::shared_ptr<AddStrandsSequence> self);

    engine::SequenceHandle handle_;
};

} // namespace PlumoGroomingTool
