/*
 * Finishes an authoring session and writes its result. Frames are run until pending strand
 * derivation is done, the GPU records are read back into the fur and groom assets, and both assets
 * are then written side by side. finalizeGroom has to run before saveFurContainer if the files are
 * to hold the latest painted state, because the groom is serialized from its CPU arrays and saving
 * starts no readback.
 */
#include "PlumoGroomingTool/authoring/FurCreatorExtensions.h"

#include "PlumoGroomingTool/authoring/FurCreator.h"
#include "PlumoGroomingTool/authoring/GroomAssetFormat.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"

#include <fmt/format.h>

namespace PlumoGroomingTool {

void FurCreatorExtensions::clearWindSelection(FurCreator& furCreator) {
    PainterProperties& brush = *furCreator.painterProperties;
    if (brush.type != static_cast<std::int32_t>(PaintType::WIND_MAX_DISTANCE)) {
        return;
    }
    brush.type = static_cast<std::int32_t>(PaintType::HEIGHT);
    if (furCreator.groomContainer) {
        // The flag has to be set before update(), which otherwise leaves the groom buffers alone.
        furCreator.groomContainer->needsUpdate = true;
        furCreator.groomContainer->update();
    }
    if (FurRenderer* renderer = furCreator.getFurRenderer()) {
        renderer->drawWindContribution = false;
    }
}

void FurCreatorExtensions::createNewId(FurRenderer& furRenderer) {
    if (!furRenderer.furContainer) {
        return;
    }
    furRenderer.furContainer->regenerateID();
    furRenderer.currentFurContainerID = furRenderer.furContainer->id;
}

void FurCreatorExtensions::finalizeGroom(FurCreator& furCreator, const std::function<void()>& runFrame) {
    // Strands waiting to be derived from their grooms are derived first, so the readback holds them.
    constexpr int kFramesToDerive = 10;
    // Ends with the first frame that clears needsUpdate, and after ten frames in any case, so a
    // flag that stays set cannot block the caller forever.
    for (int frame = 0; frame < kFramesToDerive && furCreator.needsUpdate; ++frame) {
        runFrame();
    }
    furCreator.copyBuffersToNative();
    // copyBuffersToNative only starts the readbacks, so frames have to pass before the waits below
    // can find conversions to wait for.
    runFrame();
    runFrame();
    if (furCreator.groomContainer) {
        furCreator.groomContainer->waitForReadbacks();
    }
    if (const FurRenderer* renderer = furCreator.getFurRenderer();
        renderer != nullptr && renderer->furContainer) {
        renderer->furContainer->waitForReadbacks();
    }
}

std::filesystem::path FurCreatorExtensions::groomPathFor(const std::filesystem::path& furPath) {
    std::filesystem::path groom = furPath;
    // Only the last extension is exchanged: "fox.v2.fur" becomes "fox.v2.groom", and a name
    // without an extension gains one.
    groom.replace_extension(".groom");
    return groom;
}

engine::Status FurCreatorExtensions::saveFurContainer(FurCreator& furCreator,
                                                      const std::filesystem::path& path) {
    const FurRenderer* renderer = furCreator.getFurRenderer();
    if (renderer == nullptr || !renderer->furContainer || !furCreator.groomContainer) {
        return engine::Status::failure(
            engine::StorageError::WriteFailed,
            fmt::format("Plumo error: There is no fur to save to {}", path.string()));
    }
    // Checked before either file is touched. The groom's own save repeats the check, but by then
    // the fur file would already have been replaced.
    const std::string mismatch =
        GroomAssetFormat::mismatch(*furCreator.groomContainer, *renderer->furContainer);
    if (!mismatch.empty()) {
        return engine::Status::failure(
            engine::StorageError::WriteFailed,
            fmt::format("Plumo error: Could not save the fur asset {}: the groom {}", path.string(),
                        mismatch));
    }
    renderer->furContainer->worldScale = furCreator.groomContainer->worldScale;
    if (engine::Status saved = renderer->furContainer->saveToFile(path); !saved) {
        return saved;
    }
    return furCreator.groomContainer->saveToFile(groomPathFor(path), *renderer->furContainer);
}

} // namespace PlumoGroomingTool
