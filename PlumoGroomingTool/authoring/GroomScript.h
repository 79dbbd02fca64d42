#pragma once

#include "engine/storage/Result.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace PlumoGroomingTool {

class FurCreator;

/// A stroke script: a JSON list of brush strokes, floods, undo and redo steps, applied to the active layer
/// of an authoring component as a person would paint them, each stroke or flood one undo step.
///
/// A stroke is `{"brush": KIND, "points": [[x, y, z], ...]}` with optional "radius", "strength",
/// "falloff", "intensity", "normal" (only surfaces facing it are painted) and "color"; a flood is
/// `{"brush": KIND, "flood": true}` with the same values; `{"undo": true}` and `{"redo": true}` step
/// through the history. KIND is a `PaintType` name ("HEIGHT", "DIRECTION_ROOT", ...) or its number.
/// `{"layer": {"maxHeight": H, ...}}` sets the active layer's strand ranges ("minHeight", "maxHeight",
/// "minWidth", "maxWidth", finite and 0 or more): a height or width brush paints within them, so this is
/// how strands grow longer than the layer's longest.
class GroomScript {
public:
    /// Largest stroke script file read, in bytes.
    static constexpr std::size_t MAX_FILE_BYTES = std::size_t{16} << 20;
    /// Most JSON arrays and objects a script may nest (the list, a step, its points, a point).
    static constexpr int MAX_DEPTH = 8;

    /// The script in `text`; a failure when it is not JSON, is nested deeper than `MAX_DEPTH` or is not a
    /// list.
    static engine::Result<GroomScript> parse(std::string_view text);
    /// The script in `file`; a failure, with the reason, when it is not a regular file of at most
    /// `MAX_FILE_BYTES` or `parse` refuses it.
    static engine::Result<GroomScript> load(const std::filesystem::path& file);

    /// The number of steps.
    std::size_t size() const { return steps_; }

    /// Applies every step to `furCreator` in order; `runFrame` runs one frame (the groom records are read
    /// back between steps). A malformed step stops the script with a message naming the fault; the steps
    /// before it stay applied.
    engine::Status apply(FurCreator& furCreator, const std::function<void()>& runFrame) const;

private:
    std::string text_;
    std::size_t steps_ = 0;
};

} // namespace PlumoGroomingTool
