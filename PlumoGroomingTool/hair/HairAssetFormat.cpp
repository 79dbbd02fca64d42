#include "PlumoGroomingTool/hair/HairAssetFormat.h"

#include "PlumoGroomingTool/hair/HairContainer.h"
#include "engine/storage/Document.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace PlumoGroomingTool {
namespace {

using nlohmann::json;

static_assert(std::endian::native == std::endian::little, "records are stored in the machine's byte order");

/// Largest vertex index a float holds exactly.
constexpr float kMaxVertexIndex = 16777216.0f;

struct FormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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

const json& member(const json& object, std::string_view path, std::string_view key) {
    if (!object.is_object()) {
        throw FormatError(fmt::format("{} is not a record", path.empty() ? "the body" : path));
    }
    const auto it = object.find(key);
    if (it == object.end()) {
        throw FormatError(fmt::format("{}{}{} is missing", path, path.empty() ? "" : ".", key));
    }
    return *it;
}

/// A float; `finite` rejects NaN and infinities (curve tangents may be infinite: a stepped segment).
float readFloat(const json& object, std::string_view path, std::string_view key, bool finite = true) {
    const json& number = member(object, path, key);
    const std::string where = fmt::format("{}{}{}", path, path.empty() ? "" : ".", key);
    if (!number.is_number()) {
        throw FormatError(fmt::format("{} is {}, not a number", where, number.type_name()));
    }
    const double value = number.get<double>();
    const bool infinite = std::isinf(value);
    if (std::isnan(value) || (finite && infinite) ||
        (!infinite && std::abs(value) > std::numeric_limits<float>::max())) {
        throw FormatError(fmt::format("{} is {}, not a {}number", where, value, finite ? "finite " : ""));
    }
    return static_cast<float>(value);
}

int readInt(const json& object, std::string_view key, int min, int max) {
    const json& value = member(object, "", key);
    if (!value.is_number_integer() || value.get<double>() < min || value.get<double>() > max) {
        throw FormatError(
            fmt::format("{} is {}, not an integer between {} and {}", key, value.dump(), min, max));
    }
    return value.get<int>();
}

engine::AnimationCurve readCurve(const json& object, std::string_view key) {
    const json& keys = member(object, "", key);
    if (!keys.is_array()) {
        throw FormatError(fmt::format("{} is {}, not a list", key, keys.type_name()));
    }
    engine::AnimationCurve curve;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string path = fmt::format("{}[{}]", key, i);
        engine::Keyframe frame;
        frame.time = readFloat(keys[i], path, "time");
        frame.value = readFloat(keys[i], path, "value");
        frame.inTangent = readFloat(keys[i], path, "inTangent", false);
        frame.outTangent = readFloat(keys[i], path, "outTangent", false);
        frame.inWeight = readFloat(keys[i], path, "inWeight");
        frame.outWeight = readFloat(keys[i], path, "outWeight");
        const json& mode = member(keys[i], path, "weightedMode");
        if (!mode.is_number_integer() || mode.get<int>() < 0 || mode.get<int>() > 3) {
            throw FormatError(fmt::format("{}.weightedMode is {}, not 0 to 3", path, mode.dump()));
        }
        frame.weightedMode = static_cast<engine::WeightedMode>(mode.get<int>());
        if (curve.addKey(frame) < 0) {
            throw FormatError(fmt::format("{} repeats the time {} of another key", path, frame.time));
        }
    }
    return curve;
}

void checkRecord(const HairStrandPointStruct& record, std::size_t index) {
    float floats[sizeof(HairStrandPointStruct) / sizeof(float)];
    std::memcpy(floats, &record, sizeof record);
    for (std::size_t i = 0; i < std::size(floats); ++i) {
        if (!std::isfinite(floats[i])) {
            throw FormatError(fmt::format("hairStrandPoints[{}] holds {} at byte {}, not a finite number",
                                          index, floats[i], i * 4));
        }
    }
    for (int corner = 0; corner < 3; ++corner) {
        const float vertex = record.triangleIndices[corner];
        if (vertex < 0.0f || vertex > kMaxVertexIndex || vertex != std::floor(vertex)) {
            throw FormatError(fmt::format(
                "hairStrandPoints[{}] has the triangle index {}, not a vertex index", index, vertex));
        }
    }
}

void readContainer(const json& body, HairContainer& container) {
    container.id = readInt(body, "id", std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max());
    container.pointsPerStrand = readInt(body, "pointsPerStrand", HairContainer::MIN_POINTS_PER_STRAND,
                                        HairContainer::MAX_POINTS_PER_STRAND);
    container.objectScaleAtSkinning = readFloat(body, "", "objectScaleAtSkinning");
    container.shapeCurve = readCurve(body, "shapeCurve");
    container.strandsWidth = readFloat(body, "", "strandsWidth");
    if (container.strandsWidth < 0.0f) {
        throw FormatError(fmt::format("strandsWidth is {}, not 0 or more", container.strandsWidth));
    }
    const json& skinned = member(body, "", "isSkinned");
    if (!skinned.is_boolean()) {
        throw FormatError(fmt::format("isSkinned is {}, not a boolean", skinned.type_name()));
    }
    container.isSkinned = skinned.get<bool>();
    const json& points = member(body, "", "hairStrandPoints");
    if (!points.is_binary()) {
        throw FormatError(fmt::format("hairStrandPoints is {}, not a byte string", points.type_name()));
    }
    const auto& bytes = points.get_binary();
    if (bytes.size() % sizeof(HairStrandPointStruct) != 0) {
        throw FormatError(
            fmt::format("hairStrandPoints is truncated: {} bytes are not whole records of {} bytes",
                        bytes.size(), sizeof(HairStrandPointStruct)));
    }
    const std::size_t count = bytes.size() / sizeof(HairStrandPointStruct);
    if (count % static_cast<std::size_t>(container.pointsPerStrand) != 0) {
        throw FormatError(fmt::format("hairStrandPoints holds {} points, not whole strands of {}", count,
                                      container.pointsPerStrand));
    }
    container.hairStrandPoints.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        HairStrandPointStruct record;
        std::memcpy(&record, bytes.data() + i * sizeof record, sizeof record);
        checkRecord(record, i);
        container.hairStrandPoints[i] = HairStrandPoint::convertToSObject(record);
    }
}

std::string failure(const std::filesystem::path& file, std::string_view reason) {
    return fmt::format("Plumo error: Could not load the hair asset {}: {}", file.string(), reason);
}

} // namespace

engine::Status HairAssetFormat::save(const HairContainer& container, const std::filesystem::path& file) {
    std::vector<std::uint8_t> bytes(container.hairStrandPoints.size() * sizeof(HairStrandPointStruct));
    for (std::size_t i = 0; i < container.hairStrandPoints.size(); ++i) {
        const HairStrandPointStruct record = container.hairStrandPoints[i].convertToStruct();
        std::memcpy(bytes.data() + i * sizeof record, &record, sizeof record);
    }
    json body = {{"id", container.id},
                 {"pointsPerStrand", container.pointsPerStrand},
                 {"objectScaleAtSkinning", container.objectScaleAtSkinning},
                 {"shapeCurve", curveToJson(container.shapeCurve)},
                 {"strandsWidth", container.strandsWidth},
                 {"isSkinned", container.isSkinned},
                 {"hairStrandPoints", json::binary(std::move(bytes))}};
    return engine::saveDocument(file, {std::string(TYPE_NAME), VERSION, std::move(body)});
}

engine::Status HairAssetFormat::load(const std::filesystem::path& file, HairContainer& container) {
    auto document = engine::loadDocument(file, TYPE_NAME, VERSION);
    if (!document) {
        return engine::Status::failure(document.kind(), failure(file, document.error()));
    }
    try {
        readContainer(document->body, container);
    } catch (const std::exception& error) {
        return engine::Status::failure(engine::StorageError::Unreadable, failure(file, error.what()));
    }
    return {};
}

} // namespace PlumoGroomingTool
