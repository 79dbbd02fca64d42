#pragma once

#include "engine/storage/Result.h"

#include <cstddef>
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
    /// Removes the temporary files in `folder` that writes of processes no longer running left behind
    /// when they were interrupted. Returns how many were removed.
    static int removeStaleTemporaries(const std::filesystem::path& folder);
    /// Replaces `file` with `text` (see the other overload).
    static Status write(const std::filesystem::path& file, std::string_view text);
    /// Largest file `read` takes when the caller names no limit.
    static constexpr std::size_t kDefaultMaxBytes = std::size_t{1} << 30;

    /// The contents of `file`; fails with `StorageError::Missing` when it does not exist and
    /// `StorageError::Unreadable` when it cannot be read or holds more than `maxBytes` (the read stops
    /// there, so endless files such as devices and pipes are refused too; a pipe with nothing to read is
    /// read as empty or refused, never waited for).
    static Result<Bytes> read(const std::filesystem::path& file, std::size_t maxBytes = kDefaultMaxBytes);
};

} // namespace engine
