#pragma once

#include "engine/storage/Result.h"

#include <filesystem>
#include <string_view>

namespace engine {

/// Moves the unreadable file `file` out of the way as `NAME.corrupt`, so nothing is lost. When that name is
/// taken by an earlier bad file, the first free name of `NAME.corrupt.1`, `NAME.corrupt.2`, ... is used, so
/// every bad file is kept. Returns the new path.
Result<std::filesystem::path> setAside(const std::filesystem::path& file);

/// The policy for a file that cannot be read: logs a warning with `error` (which names the file), sets the
/// file aside and says where it went. The caller then treats the file as missing.
void reportAndSetAside(const std::filesystem::path& file, std::string_view error);

} // namespace engine
