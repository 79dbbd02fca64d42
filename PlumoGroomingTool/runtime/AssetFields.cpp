/*
 * Reads typed values out of a parsed JSON-style document and checks them on the way, throwing a
 * FormatError that names the exact place of the first problem. The readers share one path: look
 * the key up, test its type, then test its range. Callers pass the path of the enclosing record
 * along, and each level extends it for the message. Curves are read and written here too, and
 * packed binary records are checked for size, finite values and valid vertex indices.
 */
#include "PlumoGroomingTool/runtime/AssetFields.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace PlumoGroomingTool::AssetFields {
namespace {

using nlohmann::json;

static_assert(std::endian::native == std::endian::little, "records are stored in the machine's byte order");

/// Largest vertex index a float holds exactly.
constexpr float kMaxVertexIndex = 16777216.0f;

using Kind = bool (json::*)() const noexcept;

// `kind` is one of json's own is_... tests, called through a member pointer, so each typed reader
// differs only in the test and the words for the message.
const json& field(const json& object, const std::string& path, std::string_view key, Kind kind,
                  std::string_view kindName) {
    const json& value = member(object, path, key);
    if (!(value.*kind)()) {
        throw FormatError(fmt::format("{} is {}, not {}", at(path, key), value.type_name(), kindName));
    }
    return value;
}

} // namespace

// Builds the paths in error messages: an empty path yields the bare key, and index 2 of "curve"
// followed by "time" yields "curve[2].time".
std::string at(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : fmt::format("{}.{}", path, key);
}

std::string at(const std::string& path, std::size_t index) {
    return fmt::format("{}[{}]", path, index);
}

// The result refers into `object`, so it is valid only as long as the document lives and is not
// changed.
const json& member(const json& object, const std::string& path, std::string_view key) {
    if (!object.is_object()) {
        throw FormatError(fmt::format("{} is not a record", path.empty() ? "the body" : path));
    }
    const auto it = object.find(key);
    if (it == object.end()) {
        throw FormatError(fmt::format("{} is missing", at(path, key)));
    }
    return *it;
}

float readNumber(const json& number, const std::string& path, bool finite) {
    if (!number.is_number()) {
        throw FormatError(fmt::format("{} is {}, not a number", path, number.type_name()));
    }
    // Read as a double so that the range is tested before narrowing: 1e39 is finite but exceeds
    // the largest float and is refused. NaN is refused in either mode, infinity only when `finite`
    // is set.
    const double value = number.get<double>();
    const bool infinite = std::isinf(value);
    const bool representable =
        !std::isnan(value) && (infinite || std::abs(value) <= std::numeric_limits<float>::max());
    if (!representable || (finite && infinite)) {
        throw FormatError(fmt::format("{} is {}, not a {}number", path, value, finite ? "finite " : ""));
    }
    return static_cast<float>(value);
}

float readFloat(const json& object, const std::string& path, std::string_view key, bool finite) {
    return readNumber(member(object, path, key), at(path, key), finite);
}

int readInt(const json& object, const std::string& path, std::string_view key, int min, int max) {
    // Going through double keeps large values from wrapping: 4294967296 cast straight to int could
    // turn into 0 and pass, but here it fails the upper bound. A number stored as 3.0 is not an
    // integer and is refused.
    const double value = field(object, path, key, &json::is_number_integer, "an integer").get<double>();
    if (value < min || value > max) {
        throw FormatError(fmt::format("{} is {}, not between {} and {}", at(path, key), value, min, max));
    }
    return static_cast<int>(value);
}

bool readBool(const json& object, const std::string& path, std::string_view key) {
    return field(object, path, key, &json::is_boolean, "a boolean").get<bool>();
}

std::string readString(const json& object, const std::string& path, std::string_view key) {
    return field(object, path, key, &json::is_string, "a string").get<std::string>();
}

const json& readArray(const json& object, const std::string& path, std::string_view key) {
    return field(object, path, key, &json::is_array, "a list");
}

engine::WeightedMode readWeightedMode(const json& key, const std::string& keyPath) {
    return static_cast<engine::WeightedMode>(readInt(key, keyPath, "weightedMode", 0, 3));
}

engine::AnimationCurve readCurve(const json& object, const std::string& path, std::string_view key,
                                 WeightedModeReader readMode) {
    const std::string curvePath = at(path, key);
    engine::AnimationCurve curve;
    const json& keys = readArray(object, path, key);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string keyPath = at(curvePath, i);
        const json& k = keys[i];
        engine::Keyframe frame;
        frame.time = readFloat(k, keyPath, "time");
        frame.value = readFloat(k, keyPath, "value");
        // Tangents, unlike the other values of a key, may be infinite.
        frame.inTangent = readFloat(k, keyPath, "inTangent", false);
        frame.outTangent = readFloat(k, keyPath, "outTangent", false);
        frame.inWeight = readFloat(k, keyPath, "inWeight");
        frame.outWeight = readFloat(k, keyPath, "outWeight");
        frame.weightedMode = readMode(k, keyPath);
        // addKey reports a refused key with a negative index, which is taken to mean that another
        // key has the same time. Without this test the key would be lost silently.
        if (curve.addKey(frame) < 0) {
            throw FormatError(fmt::format("{} repeats the time {} of another key", keyPath, frame.time));
        }
    }
    return curve;
}

// Writes the same field names that readCurve looks up, with the weighted mode as its integer
// value; a rename has to be made in both.
json curveToJson(const engine::AnimationCurve& curve) {
    json keys = json::array();
    for (const engine::Keyframe& key : curve.keys()) {
        keys.push_back({{"time", key.time},
                        {"value", key.value},
                        {"inTangent", key.inTangent},
                        {"outTangent", key.outTangent},
                        {"inWeight", key.inWeight},
                        {"outWeight", key.outWeight},
                        {"weightedMode", static_cast<int>(key.weightedMode)}});
    }
    return keys;
}

// Returns a view into the document's own bytes, not a copy, so `object` must outlive it.
// `recordSize` must not be 0. An empty byte string passes as zero records, while 100 bytes in
// records of 48 leave 4 over and are refused.
std::span<const std::uint8_t> readRecordBytes(const json& object, const std::string& path,
                                              std::string_view key, std::size_t recordSize) {
    const auto& bytes = field(object, path, key, &json::is_binary, "a byte string").get_binary();
    if (bytes.size() % recordSize != 0) {
        throw FormatError(fmt::format("{} is truncated: {} bytes are not whole records of {} bytes",
                                      at(path, key), bytes.size(), recordSize));
    }
    return bytes;
}

void checkFinite(std::span<const std::uint8_t> record, const std::string& path,
                 std::initializer_list<std::size_t> integerSlots) {
    for (std::size_t slot = 0; slot < record.size() / sizeof(float); ++slot) {
        float value;
        std::memcpy(&value, record.data() + slot * sizeof value, sizeof value);
        // Integer slots are exempt because their bits can look like a NaN when read as a float, as
        // those of -1 do. Slots count in floats: slot 9 starts at byte 36.
        if (std::find(integerSlots.begin(), integerSlots.end(), slot) == integerSlots.end() &&
            !std::isfinite(value)) {
            throw FormatError(
                fmt::format("{} holds {} at byte {}, not a finite number", path, value, slot * 4));
        }
    }
}

void checkTriangle(std::span<const float, 3> corners, const std::string& path) {
    for (const float index : corners) {
        // The last comparison also catches NaN, which is unequal to itself. Thus 12.5, -1 and
        // infinity are refused, and so is anything above 16777216, where neighbouring integers
        // begin to share one float.
        if (index < 0.0f || index > kMaxVertexIndex || index != std::floor(index)) {
            throw FormatError(fmt::format("{} has the triangle index {}, not a vertex index", path, index));
        }
    }
}

} // namespace PlumoGroomingTool::AssetFields
