#pragma once

#include "engine/storage/Result.h"

#include <filesystem>
#include <functional>
#include <string_view>

namespace PlumoGroomingTool {

class FurCreator;
class FurRenderer;

/// Finishing operations of the authoring component and the texts of its save dialogs.
class FurCreatorExtensions {
public:
    /// Heading of the dialog that saves the fur asset.
    static constexpr std::string_view saveHeading = "Save The FurContainer";
    /// Heading of the dialog that saves the groom asset.
    static constexpr std::string_view saveHeadingGroom = "Save The GroomContainer";
    /// Question of the dialog that offers to save the groom asset too.
    static constexpr std::string_view saveGroomText =
        "Would you also like to save the fur GroomContainer in case you want to make changes later on? (This "
        "will create an asset for the groom, and requires extra disk space)";

    /// Leaving the wind brush: when the brush kind is `WIND_MAX_DISTANCE`, switches to `HEIGHT`, rebuilds the
    /// groom buffers and stops drawing the wind view. Any other kind: nothing.
    static void clearWindSelection(FurCreator& furCreator);
    /// Gives the renderer's fur asset a new id and records it as the renderer's current one, so the renderer
    /// does not take the asset for another.
    static void createNewId(FurRenderer& furRenderer);
    /// Lets pending strand derivations run, reads the kernel records back into both assets and waits for the
    /// conversions; afterwards the CPU arrays hold what is drawn. `runFrame` runs one frame (readbacks
    /// complete at a frame start).
    static void finalizeGroom(FurCreator& furCreator, const std::function<void()>& runFrame);
    /// Writes the fur asset to `path` and its groom asset beside it (same name, extension ".groom"), each
    /// atomically. Nothing is written when the groom counts do not match the fur; the message says why.
    static engine::Status saveFurContainer(FurCreator& furCreator, const std::filesystem::path& path);
    /// The groom asset's path beside the fur asset at `furPath`.
    static std::filesystem::path groomPathFor(const std::filesystem::path& furPath);
};

} // namespace PlumoGroomingTool
