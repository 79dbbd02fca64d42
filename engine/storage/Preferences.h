#pragma once

#include "engine/storage/Result.h"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace engine {

class Commit;

/// The preference store: 32-bit integers by key, kept in `preferences.json` in the data folder.
///
/// The file is read on first use and again whenever the data folder changes. Every change is written to
/// the file and its backup at once (`DataFile::write`; the file is tiny). A file that cannot be read (broken
/// JSON, not an object, values that are not 32-bit integers, larger than `kMaxFileBytes`) is reported with a
/// warning and set aside as `preferences.json.corrupt`; the values come from the backup
/// (`preferences.json.backup`) then, and every key reads its default only when the backup is bad too.
class Preferences {
public:
    /// The file name inside the data folder.
    static constexpr std::string_view fileName = "preferences.json";
    /// Largest preference file read.
    static constexpr std::size_t kMaxFileBytes = 64 * 1024;
    /// The stored values by key.
    using Values = std::map<std::string, std::int32_t, std::less<>>;

    /// The values held by the bytes of a preference file; `name` names it in the failure message.
    static Result<Values> decode(std::span<const std::uint8_t> bytes, const std::string& name);

    /// True when `key` holds a value.
    static bool hasKey(std::string_view key);
    /// The value of `key`, or `defaultValue` when absent.
    static std::int32_t getInt(std::string_view key, std::int32_t defaultValue = 0);
    /// Stores `value` under `key`.
    static void setInt(std::string_view key, std::int32_t value);
    /// Stores `value` under `key` at once, but leaves writing the file to `commit`, so that it lands
    /// together with the commit's other files.
    static void setInt(std::string_view key, std::int32_t value, Commit& commit);
    /// Removes `key`.
    static void deleteKey(std::string_view key);
    /// Removes every key.
    static void deleteAll();
    /// Writes the store to its file again (changes are already written; this retries after a failure).
    static void save();
    /// Why the last write of the file failed (logged then); empty when it succeeded or none was made.
    static std::string writeError();
};

} // namespace engine
