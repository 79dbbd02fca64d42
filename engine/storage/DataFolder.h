#pragma once

#include <filesystem>
#include <string_view>

namespace engine {

/// The one folder that holds all persistent state (preferences, saves).
///
/// Resolution order: the folder given to `set`, else the environment variable `GROOMING_SHOP_DATA_DIR`,
/// else `$XDG_DATA_HOME/grooming-shop`, else `$HOME/.local/share/grooming-shop`, else
/// `grooming-shop-data` in the current folder. Caches built from the folder's files (the preference
/// store) reload when the resolved folder changes.
class DataFolder {
public:
    /// Uses `folder` from now on; an empty path returns to the environment and the default. The next use
    /// of the folder counts as its first (see `prepare`).
    static void set(const std::filesystem::path& folder);
    /// The folder in effect, without creating it.
    static std::filesystem::path resolve();
    /// The folder in effect, created when missing (a failure to create it is logged), and prepared.
    static std::filesystem::path path();
    /// On the first use of `folder` since the start or the last `set`: completes a save interrupted by a
    /// crash (`Commit::recover`) and removes temporary files of interrupted writes. Later calls do nothing.
    /// The preference store calls it before it reads its file.
    static void prepare(const std::filesystem::path& folder);
    /// Advanced by every `set`; caches of the folder's files reload when it changes.
    static unsigned generation();
    /// The file `name` inside the folder (the folder is created when missing).
    static std::filesystem::path file(std::string_view name);
};

} // namespace engine
