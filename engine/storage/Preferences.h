#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

/// The preference store: 32-bit integers by key, kept in `preferences.json` in the data folder.
///
/// The file is read on first use and again whenever the data folder changes. Every change is written to
/// the file at once (atomically; the file is tiny). A file that cannot be read (broken JSON, not an object,
/// values that are not 32-bit integers) is reported with a warning, set aside as
/// `preferences.json.corrupt` and treated as missing, so every key reads its default.
class Preferences {
public:
    /// The file name inside the data folder.
    static constexpr std::string_view fileName = "preferences.json";

    /// True when `key` holds a value.
    static bool hasKey(std::string_view key);
    /// The value of `key`, or `defaultValue` when absent.
    static std::int32_t getInt(std::string_view key, std::int32_t defaultValue = 0);
    /// Stores `value` under `key`.
    static void setInt(std::string_view key, std::int32_t value);
    /// Removes `key`.
    static void deleteKey(std::string_view key);
    /// Removes every key.
    static void deleteAll();
    /// Writes the store to its file again (changes are already written; this retries after a failure).
    static void save();
};

} // namespace engine
