#pragma once

namespace PlumoGroomingTool {

/// One level-of-detail row of a fur asset.
struct FurLodProperties {
    /// Extra scale of every strand at this level.
    float strandsScale = 1.0f;
    /// Strand thinning at this level.
    int skipStrandsCount = 1;
    /// Camera distance at which this level starts.
    float startDistance = 0.0f;

    /// Equal when every field is.
    bool operator==(const FurLodProperties&) const = default;
};

} // namespace PlumoGroomingTool
