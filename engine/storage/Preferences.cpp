/*
 * Holds integer preferences in one store shared by the process and backed by a JSON file in the
 * data folder. Access to the values goes through a step that locks the store and reloads it if the
 * data folder has changed, and the lock is held until the caller is done. Changes are made in
 * memory first; then the full set of values is encoded and either written at once or handed to a
 * commit. The store's mutex is not recursive, so nothing called under it may use a method that
 * locks the store.
 */
#include "engine/storage/Preferences.h"

#include "engine/core/Log.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/Commit.h"
#include "engine/storage/DataFile.h"
#include "engine/storage/DataFolder.h"

#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {
namespace {

using Values = Preferences::Values;

// The path and the generation together say which load `values` belongs to; a difference in either
// makes them stale.
struct Store {
    std::mutex mutex;
    std::filesystem::path file; ///< The file `values` came from; empty before the first use.
    unsigned generation = 0;    ///< The data folder's generation when `file` was read.
    Values values;
    std::string writeError; ///< Why the last write failed; empty after one that succeeded.
};

Store& store() {
    static Store s;
    return s;
}

bool isInt32(const nlohmann::json& value) {
    // Comes first because the library counts unsigned numbers as integers too, and a huge one read
    // as int64_t could turn negative and pass. 2147483647 is accepted, 2147483648 is not, and 3.0
    // is refused as a floating-point number.
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max();
    }
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        return number >= std::numeric_limits<std::int32_t>::min() &&
               number <= std::numeric_limits<std::int32_t>::max();
    }
    return false;
}

} // namespace

// Takes everything or nothing: a single bad value refuses the whole file, which lets `DataFile`
// turn to the backup. It does not touch the store or its mutex, and must not, because it also runs
// as the file's check while `sync` holds the lock.
Result<Values> Preferences::decode(std::span<const std::uint8_t> bytes, const std::string& name) {
    auto failure = [&](const std::string& reason) {
        return Result<Values>::failure(StorageError::Unreadable,
                                       fmt::format("The preference file {} {}", name, reason));
    };
    nlohmann::json json;
    try {
        // Empty input is a parse error as well, so a file cut to zero bytes counts as damaged
        // rather than as holding no preferences.
        json = nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::exception& e) {
        return failure(fmt::format("is not valid JSON ({})", e.what()));
    }
    if (!json.is_object()) {
        return failure("does not hold a JSON object");
    }
    Values values;
    for (const auto& [key, value] : json.items()) {
        if (!isInt32(value)) {
            return failure(fmt::format("holds a value of \"{}\" that is not a 32-bit integer", key));
        }
        values.emplace(key, value.get<std::int32_t>());
    }
    return values;
}

namespace {

/// Loads the file on first use and whenever the data folder changed; returns the store, locked.
std::unique_lock<std::mutex> sync(Store& s) {
    std::unique_lock lock(s.mutex);
    const auto folder = DataFolder::resolve();
    const auto file = folder / Preferences::fileName;
    const unsigned generation = DataFolder::generation();
    // The path alone is not enough: calling `DataFolder::set` with the same folder advances the
    // generation and must cause a reload.
    if (file == s.file && generation == s.generation) {
        return lock;
    }
    // Recorded before loading, so a folder without a preference file gives an empty store once and
    // is not read again on each access.
    s.file = file;
    s.generation = generation;
    // Without this, values from the previous folder would remain when the new one has no file.
    s.values.clear();
    // Must come before the read: an interrupted commit may hold newer preferences, and completing
    // it replaces the file.
    DataFolder::prepare(folder);
    // The contents come checked, from the file or its backup; nothing but a missing file is left here.
    if (auto bytes = DataFile::read(file)) {
        if (auto values = Preferences::decode(bytes.value(), file.string())) {
            s.values = std::move(values.value());
        }
    }
    return lock;
}

std::string encode(const Values& values) {
    // Starts as an object, because a default JSON value with nothing added would be written as
    // "null", which `decode` refuses. No preferences therefore give "{}".
    auto json = nlohmann::json::object();
    for (const auto& [key, value] : values) {
        json[key] = value;
    }
    // Invalid UTF-8 in a key is written as the replacement character; the default handler would
    // throw.
    return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// The caller must hold the lock. A failed write does not undo the change in memory, so the next
// successful write carries it to the disk.
void write(Store& s) {
    const std::string text = encode(s.values);
    if (auto status = DataFile::write(s.file, Bytes(text.begin(), text.end())); !status) {
        s.writeError = status.error();
        Log::error(fmt::format("Cannot save the preferences: {}", status.error()));
    } else {
        s.writeError.clear();
    }
}

} // namespace

bool Preferences::hasKey(std::string_view key) {
    auto& s = store();
    auto lock = sync(s);
    return s.values.contains(key);
}

std::int32_t Preferences::getInt(std::string_view key, std::int32_t defaultValue) {
    auto& s = store();
    auto lock = sync(s);
    auto found = s.values.find(key);
    // The default is only returned, not stored, so `hasKey` stays false afterwards.
    return found != s.values.end() ? found->second : defaultValue;
}

void Preferences::setInt(std::string_view key, std::int32_t value) {
    auto& s = store();
    auto lock = sync(s);
    s.values.insert_or_assign(std::string(key), value);
    write(s);
}

// The value is visible to readers at once, but the file changes only when the commit is applied.
// The entry is the full set of values, so after two calls with the same commit the second text
// replaces the first and still contains both keys.
void Preferences::setInt(std::string_view key, std::int32_t value, Commit& commit) {
    auto& s = store();
    auto lock = sync(s);
    s.values.insert_or_assign(std::string(key), value);
    const std::string text = encode(s.values);
    commit.replace(fileName, Bytes(text.begin(), text.end()));
}

void Preferences::deleteKey(std::string_view key) {
    auto& s = store();
    auto lock = sync(s);
    if (auto found = s.values.find(key); found != s.values.end()) {
        s.values.erase(found);
    }
    write(s);
}

void Preferences::deleteAll() {
    auto& s = store();
    auto lock = sync(s);
    // Writes an empty object to the file and its backup rather than deleting the file, since a
    // missing file would be restored from the backup with the old values.
    s.values.clear();
    write(s);
}

std::string Preferences::writeError() {
    auto& s = store();
    // Locks without `sync`, so asking for the error does not load or reload the file.
    std::lock_guard lock(s.mutex);
    return s.writeError;
}

void Preferences::save() {
    auto& s = store();
    auto lock = sync(s);
    // Writes even when nothing has changed, which gives a way to try again after a failed write.
    write(s);
}

} // namespace engine
