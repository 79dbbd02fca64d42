#pragma once

#include "PlumoGroomingTool/authoring/StrandGroom.h"
#include "PlumoGroomingTool/runtime/SharedArray.h"

#include <string>
#include <vector>

namespace PlumoGroomingTool {

/// A snapshot of one groom layer's groom arrays. The arrays are shared, not copied: groom arrays are only
/// ever replaced as a whole, so holding them keeps them as they were.
struct GroomUndoEntry {
    /// The groom layer's `id`.
    std::string id;
    /// The layer's grooms at snapshot time.
    SharedArray<StrandGroom>::Pointer strandGroom;
    /// The grooms of each clump level, in level order.
    std::vector<SharedArray<StrandGroom>::Pointer> clumpModifiers;
    /// The `id` of each clump level, same order.
    std::vector<std::string> modifiersIds;
};

} // namespace PlumoGroomingTool
