/*
 * Renames a bad file to a free name beside it, so that its contents are kept and the next load
 * finds no file.
 */
#include "engine/storage/SetAside.h"

#include "engine/core/Log.h"

#include <system_error>

namespace engine {

Result<std::filesystem::path> setAside(const std::filesystem::path& file) {
    auto aside = file;
    aside += ".corrupt";
    std::error_code error;
    // With "a.corrupt" taken, "a.corrupt.1" is tried next, since a rename may overwrite an
    // existing file. `symlink_status` does not follow links, so a dangling link also counts as
    // taken.
    for (int number = 1; std::filesystem::exists(std::filesystem::symlink_status(aside, error)); ++number) {
        aside = file;
        aside += fmt::format(".corrupt.{}", number);
    }
    std::filesystem::rename(file, aside, error);
    if (error) {
        return Result<std::filesystem::path>::failure(
            StorageError::WriteFailed,
            fmt::format("Cannot move {} to {}: {}", file.string(), aside.string(), error.message()));
    }
    return aside;
}

void reportAndSetAside(const std::filesystem::path& file, std::string_view error) {
    auto aside = setAside(file);
    if (aside) {
        Log::warning(fmt::format("{}. Set aside as {}; treated as missing.", error, aside->string()));
    } else {
        Log::warning(
            fmt::format("{}. Could not set it aside ({}); treated as missing.", error, aside.error()));
    }
}

} // namespace engine
