#pragma once

#include "engine/storage/AtomicFile.h"
#include "engine/storage/Result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

/// A file of the data folder kept twice: the file itself and `NAME.backup`, a copy of its last good
/// contents written after it, so that damage to either copy (empty, cut off, overwritten) loses nothing.
///
/// Each kind of data file is known by its file name: its size limit and the check its reader makes.
/// Contents are written only when they pass the check, and read back from the backup, with a warning,
/// whenever the file itself is missing or fails it.
class DataFile {
public:
    /// Ending of the backup's file name.
    static constexpr std::string_view kBackupSuffix = ".backup";

    /// Fails, with the reader's message naming `name`, when `bytes` are not good contents of the file.
    using Check = std::function<Status(std::span<const std::uint8_t> bytes, const std::string& name)>;

    /// What the reader of one kind of data file takes.
    struct Kind {
        std::size_t maxBytes = AtomicFile::kDefaultMaxBytes; ///< Largest file read.
        Check check;                                         ///< The reader's check; none passes all.
    };

    /// Makes `kind` the kind of every data file named `fileName` (a plain name, such as "preferences.json",
    /// which is known from the start).
    static void define(std::string fileName, Kind kind);
    /// Checks `bytes` as the contents of `file` by its kind; files of no defined kind pass.
    static Status check(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);
    /// The backup of `file`.
    static std::filesystem::path backupOf(const std::filesystem::path& file);

    /// Replaces `file` with `bytes` and then its backup (both atomically); a folder standing in the
    /// backup's place is set aside first. Refuses contents that fail the check. A failure to write the backup
    /// is logged; the file itself holds the contents then.
    static Status write(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);
    /// The good contents of `file`. When the file fails to read or fails the check it is set aside
    /// (`setAside`); then, and when it is missing, the backup's contents are taken, with a warning, and
    /// written back as the file. A bad backup is set aside too. Fails with `StorageError::Missing` when
    /// neither copy gives good contents.
    static Result<Bytes> read(const std::filesystem::path& file);
};

} // namespace engine
