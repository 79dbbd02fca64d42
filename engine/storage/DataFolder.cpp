/*
 * Picks the data folder and readies it once for use. The explicit folder, the set of prepared
 * folders and the generation counter sit in one static state behind a mutex, which is held only to
 * read or change them and not during file work. `file` goes through `path`, which resolves,
 * creates and then prepares the folder, while `resolve` alone leaves the disk unchanged.
 */
#include "engine/storage/DataFolder.h"

#include "engine/core/Log.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/Commit.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>

namespace engine {
namespace {

constexpr const char* kFolderName = "grooming-shop";

struct FolderState {
    std::mutex mutex;
    std::filesystem::path explicitFolder;
    std::set<std::filesystem::path> prepared;
    unsigned generation = 0;
};

FolderState& state() {
    static FolderState s;
    return s;
}

/// The value of an environment variable, empty when unset.
std::filesystem::path environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::filesystem::path(value) : std::filesystem::path();
}

} // namespace

void DataFolder::set(const std::filesystem::path& folder) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.explicitFolder = folder;
    // Forgetting the prepared folders and advancing the generation happen even when the same
    // folder is set again, so its files are recovered and reread.
    s.prepared.clear();
    ++s.generation;
}

unsigned DataFolder::generation() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.generation;
}

void DataFolder::prepare(const std::filesystem::path& folder) {
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        // `insert` tests and marks in one step under the lock, so only one of several concurrent
        // callers goes on to the recovery.
        if (!s.prepared.insert(folder).second) {
            return;
        }
    }
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        return;
    }
    Commit::recover(folder);
    if (const int removed = AtomicFile::removeStaleTemporaries(folder); removed > 0) {
        Log::info(fmt::format("Removed {} temporary files left by interrupted writes in {}.", removed,
                              folder.string()));
    }
}

std::filesystem::path DataFolder::resolve() {
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        if (!s.explicitFolder.empty()) {
            return s.explicitFolder;
        }
    }
    if (auto folder = environment("GROOMING_SHOP_DATA_DIR"); !folder.empty()) {
        return folder;
    }
    // Relative XDG locations are invalid and ignored.
    if (auto xdg = environment("XDG_DATA_HOME"); xdg.is_absolute()) {
        return xdg / kFolderName;
    }
    if (auto home = environment("HOME"); !home.empty()) {
        return home / ".local" / "share" / kFolderName;
    }
    return "grooming-shop-data";
}

std::filesystem::path DataFolder::path() {
    auto folder = resolve();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A failure is only logged, and the folder is still returned.
    if (error) {
        Log::error(fmt::format("Cannot create the data folder {}: {}", folder.string(), error.message()));
    }
    prepare(folder);
    return folder;
}

std::filesystem::path DataFolder::file(std::string_view name) {
    return path() / name;
}

} // namespace engine
