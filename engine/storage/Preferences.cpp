#include "engine/storage/Preferences.h"

#include "engine/core/Log.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/SetAside.h"

#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {
namespace {

using Values = std::map<std::string, std::int32_t, std::less<>>;

struct Store {
    std::mutex mutex;
    std::filesystem::path file; ///< The file `values` came from; empty before the first use.
    Values values;
};

Store& store() {
    static Store s;
    return s;
}

bool isInt32(const nlohmann::json& value) {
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

Result<Values> parse(const Bytes& bytes, const std::filesystem::path& file) {
    auto failure = [&](const std::string& reason) {
        return Result<Values>::failure(StorageError::Unreadable,
                                       fmt::format("The preference file {} {}", file.string(), reason));
    };
    nlohmann::json json;
    try {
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

/// Loads the file on first use and whenever the data folder changed; returns the store, locked.
std::unique_lock<std::mutex> sync(Store& s) {
    std::unique_lock lock(s.mutex);
    auto file = DataFolder::resolve() / Preferences::fileName;
    if (file == s.file) {
        return lock;
    }
    s.file = file;
    s.values.clear();
    auto bytes = AtomicFile::read(file);
    if (!bytes) {
        if (bytes.kind() != StorageError::Missing) {
            reportAndSetAside(file, bytes.error());
        }
        return lock;
    }
    auto values = parse(bytes.value(), file);
    if (!values) {
        reportAndSetAside(file, values.error());
        return lock;
    }
    s.values = std::move(values.value());
    return lock;
}

void write(const Store& s) {
    auto json = nlohmann::json::object();
    for (const auto& [key, value] : s.values) {
        json[key] = value;
    }
    auto text = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (auto status = AtomicFile::write(s.file, text); !status) {
        Log::error(fmt::format("Cannot save the preferences: {}", status.error()));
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
    return found != s.values.end() ? found->second : defaultValue;
}

void Preferences::setInt(std::string_view key, std::int32_t value) {
    auto& s = store();
    auto lock = sync(s);
    s.values.insert_or_assign(std::string(key), value);
    write(s);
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
    s.values.clear();
    write(s);
}

void Preferences::save() {
    auto& s = store();
    auto lock = sync(s);
    write(s);
}

} // namespace engine
