#pragma once

#include "engine/anim/AnimationCurve.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

/// Reading and writing the fields of the fur library's asset documents. Every reader checks its value and
/// throws `FormatError` naming the path of a value it rejects ("layers[2].minHeight").
namespace PlumoGroomingTool::AssetFields {

/// A value out of range; `what()` says where.
struct FormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// The path of `key` in the record at `path` ("path.key", or just "key" at the root).
std::string at(const std::string& path, std::string_view key);
/// The path of element `index` of the list at `path` ("path[index]").
std::string at(const std::string& path, std::size_t index);

/// The member `key` of the record at `path`.
const nlohmann::json& member(const nlohmann::json& object, const std::string& path, std::string_view key);
/// The number at `path` as a float; `finite` rejects NaN and infinities (tangents may be infinite: a
/// stepped segment).
float readNumber(const nlohmann::json& number, const std::string& path, bool finite = true);
/// The member `key` as a float, as `readNumber` reads it.
float readFloat(const nlohmann::json& object, const std::string& path, std::string_view key,
                bool finite = true);
/// The member `key` as an integer from `min` to `max`.
int readInt(const nlohmann::json& object, const std::string& path, std::string_view key, int min, int max);
/// The member `key` as a boolean.
bool readBool(const nlohmann::json& object, const std::string& path, std::string_view key);
/// The member `key` as a string.
std::string readString(const nlohmann::json& object, const std::string& path, std::string_view key);
/// The member `key`, a list.
const nlohmann::json& readArray(const nlohmann::json& object, const std::string& path, std::string_view key);

/// Reads the weighted mode of the curve key at `keyPath`.
using WeightedModeReader = engine::WeightedMode (*)(const nlohmann::json& key, const std::string& keyPath);
/// The weighted mode of the curve key at `keyPath`, an integer from 0 to 3.
engine::WeightedMode readWeightedMode(const nlohmann::json& key, const std::string& keyPath);
/// The member `key` as a curve: a list of keys at distinct times, each weighted mode read by `readMode`.
engine::AnimationCurve readCurve(const nlohmann::json& object, const std::string& path, std::string_view key,
                                 WeightedModeReader readMode = readWeightedMode);
/// `curve` as the list of keys `readCurve` reads.
nlohmann::json curveToJson(const engine::AnimationCurve& curve);

/// The member `key`, a byte string of whole records of `recordSize` bytes.
std::span<const std::uint8_t> readRecordBytes(const nlohmann::json& object, const std::string& path,
                                              std::string_view key, std::size_t recordSize);
/// Throws unless each 4-byte slot of the record at `path` holds a finite float, but for the slots in
/// `integerSlots`.
void checkFinite(std::span<const std::uint8_t> record, const std::string& path,
                 std::initializer_list<std::size_t> integerSlots = {});
/// Throws unless each corner of the triangle of the record at `path` is a vertex index a float holds exactly.
void checkTriangle(std::span<const float, 3> corners, const std::string& path);

/// The records `convert` makes of `objects`, packed back to back in the machine's byte order.
template <class Object, class Convert>
std::vector<std::uint8_t> packRecords(const std::vector<Object>& objects, Convert convert) {
    using Record = std::invoke_result_t<Convert, const Object&>;
    std::vector<std::uint8_t> bytes(objects.size() * sizeof(Record));
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const Record record = std::invoke(convert, objects[i]);
        std::memcpy(bytes.data() + i * sizeof record, &record, sizeof record);
    }
    return bytes;
}

/// The records of the byte string `key`, each checked as `checkFinite` does and then by `check(record,
/// recordPath)`.
template <class Record, class Check>
std::vector<Record> readRecords(const nlohmann::json& object, const std::string& path, std::string_view key,
                                std::initializer_list<std::size_t> integerSlots, Check check) {
    const std::string recordsPath = at(path, key);
    const std::span<const std::uint8_t> bytes = readRecordBytes(object, path, key, sizeof(Record));
    std::vector<Record> records(bytes.size() / sizeof(Record));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::span<const std::uint8_t> recordBytes = bytes.subspan(i * sizeof(Record), sizeof(Record));
        const std::string recordPath = at(recordsPath, i);
        checkFinite(recordBytes, recordPath, integerSlots);
        std::memcpy(&records[i], recordBytes.data(), sizeof(Record));
        check(records[i], recordPath);
    }
    return records;
}

/// The records of the byte string `key`, each checked as `checkFinite` does.
template <class Record>
std::vector<Record> readRecords(const nlohmann::json& object, const std::string& path, std::string_view key,
                                std::initializer_list<std::size_t> integerSlots = {}) {
    return readRecords<Record>(object, path, key, integerSlots, [](const Record&, const std::string&) {});
}

} // namespace PlumoGroomingTool::AssetFields
