#include "engine/storage/DataFolder.h"

#include "engine/core/Log.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace engine {
namespace {

constexpr const char* kFolderName = "grooming-shop";

struct FolderState {
    std::mutex mutex;
    std::filesystem::path explicitFolder;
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
    if (error) {
        Log::error(fmt::format("Cannot create the data folder {}: {}", folder.string(), error.message()));
    }
    return folder;
}

std::filesystem::path DataFolder::file(std::string_view name) {
    return path() / name;
}

} // namespace engine
