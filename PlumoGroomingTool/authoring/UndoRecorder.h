#pragma once

#include "PlumoGroomingTool/authoring/GroomUndoEntry.h"

#include <cstdint>
#include <map>
#include <vector>

namespace PlumoGroomingTool {

class GroomContainer;
class GroomLayer;

/// The groom undo history: snapshots of groom arrays by position. Only `undoIndex` travels through the
/// host's undo system; after the host restored it, `undoCallback` applies the snapshot stored there. The
/// history is not saved.
class UndoRecorder {
public:
    /// Positions kept behind the current one.
    static constexpr std::int32_t MAX_HISTORY_ENTRIES = 10;

    /// Current position in the history.
    std::int32_t undoIndex = 0;
    /// The snapshots, by position.
    std::map<std::int32_t, std::vector<GroomUndoEntry>> undoEntries;

    /// Snapshots the active layer (every layer with `isGroomAllLayerAtOnce`) under `undoIndex` before a
    /// change and advances `undoIndex`, dropping the position 10 behind. Nothing without a groom asset.
    void appendUndo(GroomContainer* groomContainer);
    /// The snapshot of one layer.
    static GroomUndoEntry createEntry(const GroomLayer& activeLayer);
    /// Before the host undoes from the newest position: snapshots the current state under `undoIndex` (when
    /// nothing is stored there) without advancing, so that a redo back to it finds the state to restore.
    void snapshotForRedo(GroomContainer* groomContainer);
    /// Restores the layers and clump levels of the snapshot under `undoIndex`; layers and levels that no
    /// longer exist are skipped.
    void undoCallback(GroomContainer* groomContainer);
};

} // namespace PlumoGroomingTool
