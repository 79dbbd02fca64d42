/*
 * Stores groom snapshots in a map keyed by history position and writes them back on request.
 * `appendUndo` records the state before a change and moves the position on, while
 * `snapshotForRedo` records without moving. `undoCallback` reads whatever position `undoIndex`
 * holds at that moment, so the index has to be restored before it is called.
 */
#include "PlumoGroomingTool/authoring/UndoRecorder.h"

#include "PlumoGroomingTool/authoring/GroomContainer.h"

namespace PlumoGroomingTool {

void UndoRecorder::appendUndo(GroomContainer* groomContainer) {
    if (groomContainer == nullptr) {
        return;
    }
    undoEntries.erase(undoIndex);
    std::vector<GroomUndoEntry> entries;
    if (groomContainer->painterProperties()->isGroomAllLayerAtOnce) {
        for (const auto& layer : groomContainer->layers) {
            entries.push_back(createEntry(*layer));
        }
    } else if (const auto active = groomContainer->getActiveLayer()) {
        entries.push_back(createEntry(*active));
    }
    // Without an active layer an empty list is stored and the position still advances; restoring
    // it changes nothing.
    undoEntries[undoIndex] = std::move(entries);
    ++undoIndex;
    if (undoIndex > MAX_HISTORY_ENTRIES) {
        undoEntries.erase(undoIndex - MAX_HISTORY_ENTRIES);
    }
}

void UndoRecorder::snapshotForRedo(GroomContainer* groomContainer) {
    // An existing snapshot is left alone, because `appendUndo` would replace it with the current
    // state.
    if (groomContainer == nullptr || undoEntries.contains(undoIndex)) {
        return;
    }
    const std::int32_t position = undoIndex;
    appendUndo(groomContainer);
    // Takes back the advance made by `appendUndo`: at position 3 the snapshot lands under 3 and
    // the index stays 3.
    undoIndex = position;
}

GroomUndoEntry UndoRecorder::createEntry(const GroomLayer& activeLayer) {
    GroomUndoEntry entry;
    entry.id = activeLayer.id;
    entry.strandGroom = activeLayer.strandsGroomOneToOne.get();
    // The two lists grow in step, so index i names the same clump level in both, which
    // `undoCallback` relies on.
    for (const auto& level : activeLayer.clumpModifiers) {
        entry.clumpModifiers.push_back(level->strandsGroom.get());
        entry.modifiersIds.push_back(level->id);
    }
    return entry;
}

void UndoRecorder::undoCallback(GroomContainer* groomContainer) {
    const auto found = undoEntries.find(undoIndex);
    if (groomContainer == nullptr || found == undoEntries.end()) {
        return;
    }
    for (const GroomUndoEntry& entry : found->second) {
        // Layers are found by id, so the snapshot doesn't depend on their order in the container.
        const auto layer = groomContainer->getLayerById(entry.id);
        if (!layer) {
            continue;
        }
        layer->strandsGroomOneToOne.set(entry.strandGroom);
        groomContainer->needsUpdate = true;
        for (std::size_t i = 0; i < entry.modifiersIds.size(); ++i) {
            const auto level = layer->getModifierById(entry.modifiersIds[i]);
            if (!level) {
                continue;
            }
            level->needsUpdate = true;
            level->strandsGroom.set(entry.clumpModifiers[i]);
        }
    }
}

} // namespace PlumoGroomingTool
