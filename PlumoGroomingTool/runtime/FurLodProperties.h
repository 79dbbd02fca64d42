#pragma once

namespace PlumoGroomingTool {

/// One level-of-detail row of a fur asset.
struct FurLodProperties {
    /// The bounding-box diagonal of the model the start and culling distances are stated for, in world units:
    /// a model about a metre tall, like the shipped pets. On a model of another size they are scaled by its
    /// size over this one (`CullAndSortController::distanceScale`).
    static constexpr float kReferenceModelSize = 2.0f;

    /// Extra scale of every strand at this level.
    float strandsScale = 1.0f;
    /// Strand thinning at this level.
    int skipStrandsCount = 1;
    /// Camera distance at which this level starts, on a model of `kReferenceModelSize`.
    float startDistance = 0.0f;

    /// Equal when every field is.
    bool operator==(const FurLodProperties&) const = default;
};

} // namespace PlumoGroomingTool
