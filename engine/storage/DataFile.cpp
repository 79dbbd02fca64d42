/*
 * Keeps each data file in two copies and guards both with the check registered for its file name.
 * Writing checks the contents, replaces the file and then its backup; reading tries the file
 * first, falls back to the backup and repairs the file from it. The table of kinds is shared by
 * the whole process and guarded by a mutex, which is held only while a kind is looked up or
 * defined, not during checks or file access.
 */
#include "engine/storage/DataFile.h"

#include "engine/core/Log.h"
#include "engine/storage/Preferences.h"
#include "engine/storage/SetAside.h"

#include <fmt/format.h>
#include <map>
#include <mutex>

namespace engine {
namespace {

// Decodes with the function the preference store itself loads with and drops the values, so
// contents that pass here also load there.
Status checkPreferences(std::span<const std::uint8_t> bytes, const std::string& name) {
    const auto values = Preferences::decode(bytes, name);
    return values ? Status() : Status::failure(values.kind(), values.error());
}

struct Kinds {
    std::mutex mutex;
    std::map<std::string, DataFile::Kind, std::less<>> byName{
        {std::string(Preferences::fileName), {Preferences::kMaxFileBytes, checkPreferences}}};
};

// Built on first use, so `define` can be called even while other static objects are being
// initialised.
Kinds& kinds() {
    static Kinds k;
    return k;
}

// Looks up the last part of the path only, so the folder makes no difference. It returns a copy,
// so the check runs after the mutex is released and may itself call `define` without deadlock.
DataFile::Kind kindOf(const std::filesystem::path& file) {
    auto& k = kinds();
    std::lock_guard lock(k.mutex);
    const auto found = k.byName.find(file.filename().string());
    return found != k.byName.end() ? found->second : DataFile::Kind{};
}

Status checkAs(const DataFile::Kind& kind, std::span<const std::uint8_t> bytes, const std::string& name) {
    // An empty `std::function` throws when called, so a kind without a check has to be handled
    // here.
    return kind.check ? kind.check(bytes, name) : Status();
}

/// The contents of `file` when they read and pass the check of `kind`.
Result<Bytes> readChecked(const std::filesystem::path& file, const DataFile::Kind& kind) {
    auto bytes = AtomicFile::read(file, kind.maxBytes);
    if (!bytes) {
        return bytes;
    }
    if (auto checked = checkAs(kind, bytes.value(), file.string()); !checked) {
        return Result<Bytes>::failure(checked.kind(), checked.error());
    }
    return bytes;
}

/// Sets aside a folder standing where `file` is to be written: no file can replace it. (The file itself
/// is set aside when it is read; a backup is read only when the file is bad.)
void clearWayFor(const std::filesystem::path& file) {
    std::error_code error;
    // Looks at the entry itself without following a link: a link to a folder can be replaced by a
    // rename, a real folder cannot. When nothing stands there, this is false and nothing happens.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(file, error))) {
        reportAndSetAside(file, fmt::format("{} is a folder, not a file", file.string()));
    }
}

} // namespace

void DataFile::define(std::string fileName, Kind kind) {
    auto& k = kinds();
    std::lock_guard lock(k.mutex);
    k.byName.insert_or_assign(std::move(fileName), std::move(kind));
}

Status DataFile::check(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    const Kind kind = kindOf(file);
    // Applies the same limit that `read` passes on, so a file that could not be read back is never
    // written. Contents of exactly `maxBytes` pass.
    if (bytes.size() > kind.maxBytes) {
        return Status::failure(
            StorageError::Unreadable,
            fmt::format("{} would be larger than the {} bytes allowed", file.string(), kind.maxBytes));
    }
    return checkAs(kind, bytes, file.string());
}

std::filesystem::path DataFile::backupOf(const std::filesystem::path& file) {
    auto backup = file;
    // Appends to the name without a separator, giving "preferences.json.backup". No kind is
    // registered under that name, so callers look up the kind by the original file and use it for
    // both copies.
    backup += kBackupSuffix;
    return backup;
}

Status DataFile::write(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    if (auto checked = check(file, bytes); !checked) {
        return Status::failure(
            StorageError::WriteFailed,
            fmt::format("Refused to write contents that would not read back: {}", checked.error()));
    }
    // The file goes first and the backup second, so a crash between them leaves the new contents
    // in the file and the previous ones in the backup.
    if (auto written = AtomicFile::write(file, bytes); !written) {
        return written;
    }
    clearWayFor(backupOf(file));
    if (auto copied = AtomicFile::write(backupOf(file), bytes); !copied) {
        Log::warning(fmt::format("{} was written, but not its backup: {}", file.string(), copied.error()));
    }
    return {};
}

Result<Bytes> DataFile::read(const std::filesystem::path& file) {
    const Kind kind = kindOf(file);
    auto own = readChecked(file, kind);
    if (own) {
        return own;
    }
    // What became of a damaged file; empty when the file is missing.
    std::string damage;
    if (own.kind() != StorageError::Missing) {
        // Must happen before the backup is written back, since that rename would replace the
        // damaged file and lose it.
        const auto aside = setAside(file);
        damage = aside ? fmt::format("{}. Set aside as {}", own.error(), aside->string())
                       : fmt::format("{}. Could not set it aside ({})", own.error(), aside.error());
    }
    const auto backup = backupOf(file);
    auto copy = readChecked(backup, kind);
    if (copy) {
        Log::warning(fmt::format("{}; recovered its last good copy from {}.",
                                 damage.empty() ? fmt::format("{} is missing", file.string()) : damage,
                                 backup.string()));
        // Uses the plain atomic write, because the backup already holds these contents. If it
        // fails, the caller still gets the recovered bytes and the next read falls back again.
        if (auto restored = AtomicFile::write(file, copy.value()); !restored) {
            Log::warning(fmt::format("The recovered copy could not be put back: {}", restored.error()));
        }
        return copy;
    }
    if (copy.kind() != StorageError::Missing) {
        reportAndSetAside(backup, copy.error());
    }
    if (!damage.empty()) {
        Log::warning(fmt::format("{}; treated as missing.", damage));
    }
    // Reported as `Missing` even when both copies were damaged, so callers have one case to
    // handle; the details are in the log.
    return Result<Bytes>::failure(StorageError::Missing,
                                  fmt::format("{} has no good contents in either copy", file.string()));
}

} // namespace engine
