#pragma once

#include "engine/storage/Result.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

/// The contents of a file.
using Bytes = std::vector<std::uint8_t>;

/// Whole-file reads and crash-safe whole-file writes.
class AtomicFile {
public:
    /// Replaces `file` with `bytes`: writes a temporary file in the same folder, flushes it to the disk and
    /// renames it over `file`, so the file holds either the old or the new contents, never a mix. Creates
    /// missing parent folders.
    static Status write(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);
    /// Replaces `file` with `text` (see the other overload).
    static Status write(const std::filesystem::path& file, std::string_view text);
    /// The contents of `file`; fails with `StorageError::Missing` when it does not exist and
    /// `StorageError::Unreadable` when it cannot be read.
    static Result<Bytes> read(const std::filesystem::path& file);
};

} // namespace engine
