#include "PlumoGroomingTool/runtime/FurAssetFormat.h"

#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/simulation/VerletSimulationSettings.h"
#include "engine/storage/Document.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fmt/format.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace PlumoGroomingTool {
namespace {

using nlohmann::json;

static_assert(std::endian::native == std::endian::little, "records are stored in the machine's byte order");

/// Largest vertex index a float holds exactly.
constexpr float kMaxVertexIndex = 16777216.0f;

/// A value out of range; `what()` says where.
struct FormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- writing ----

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

json recordsToJson(const SharedArray<HairStrand>& strands) {
    const auto array = strands.get();
    std::vector<std::uint8_t> bytes(array->size() * sizeof(HairStrandStruct));
    for (std::size_t i = 0; i < array->size(); ++i) {
        const HairStrandStruct record = (*array)[i].convertToStruct();
        std::memcpy(bytes.data() + i * sizeof record, &record, sizeof record);
    }
    return json::binary(std::move(bytes));
}

json settingsToJson(const VerletSimulationSettings& s) {
    return {{"enableMovement", s.enableMovement},
            {"constraintIterations", s.constraintIterations},
            {"gravity", {s.gravity.x, s.gravity.y, s.gravity.z}},
            {"drag", s.drag},
            {"stiffnessRoot", s.stiffnessRoot},
            {"stiffnessTip", s.stiffnessTip},
            {"collideWithSourceMesh", s.collideWithSourceMesh},
            {"colliderSkinWidth", s.colliderSkinWidth},
            {"sdfColliderResolution", s.sdfColliderResolution},
            {"gridAllocationMultiplier", s.gridAllocationMultiplier},
            {"extraPaddingInCells", s.extraPaddingInCells},
            {"useForwardCollision", s.useForwardCollision},
            {"isFirstNodeFixed", s.isFirstNodeFixed},
            {"keepShapeStrength", s.keepShapeStrength},
            {"isUnsupportedSDFPlatform", s.isUnsupportedSDFPlatform}};
}

json layerToJson(const HairStrandLayer& layer) {
    const CardMeshProperties& card = layer.cardMeshProperties;
    json clumpLevels = json::array();
    for (const auto& level : layer.clumpsModifiers) {
        clumpLevels.push_back({{"clumps", recordsToJson(level->clumps)},
                               {"attractionCurve", curveToJson(level->attractionCurve)}});
    }
    return {{"layerHairStrands", recordsToJson(layer.layerHairStrands)},
            {"clumpsModifiers", std::move(clumpLevels)},
            {"cardMeshProperties",
             {{"cardSubdivisionsX", card.cardSubdivisionsX},
              {"cardSubdivisionsY", card.cardSubdivisionsY},
              {"shapeCurve", curveToJson(card.shapeCurve)},
              {"moveCurve", curveToJson(card.moveCurve)}}},
            {"verletSimulationSettings", layer.verletSimulationSettings
                                             ? settingsToJson(*layer.verletSimulationSettings)
                                             : json(nullptr)},
            {"sourceMeshNormalToStrandNormalPercent", layer.sourceMeshNormalToStrandNormalPercent},
            {"layerName", layer.layerName}};
}

json containerToJson(const FurContainer& container) {
    json layers = json::array();
    for (const auto& layer : container.layerStrandsList) {
        layers.push_back(layerToJson(*layer));
    }
    json lods = json::array();
    for (const FurLodProperties& lod : container.furLods) {
        lods.push_back({{"strandsScale", lod.strandsScale},
                        {"skipStrandsCount", lod.skipStrandsCount},
                        {"startDistance", lod.startDistance}});
    }
    return {{"id", container.id},
            {"layerStrandsList", std::move(layers)},
            {"furLods", std::move(lods)},
            {"culledDistance", container.culledDistance},
            {"groomContainerGuid", container.groomContainerGuid},
            {"worldScale", container.worldScale}};
}

// ---- reading: every accessor names the value it rejects ----

std::string at(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : fmt::format("{}.{}", path, key);
}

std::string at(const std::string& path, std::size_t index) {
    return fmt::format("{}[{}]", path, index);
}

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

using Kind = bool (json::*)() const noexcept;

const json& field(const json& object, const std::string& path, std::string_view key, Kind kind,
                  std::string_view kindName) {
    const json& value = member(object, path, key);
    if (!(value.*kind)()) {
        throw FormatError(fmt::format("{} is {}, not {}", at(path, key), value.type_name(), kindName));
    }
    return value;
}

/// A float; `finite` rejects NaN and infinities (tangents may be infinite: a stepped segment).
float readNumber(const json& number, const std::string& path, bool finite = true) {
    if (!number.is_number()) {
        throw FormatError(fmt::format("{} is {}, not a number", path, number.type_name()));
    }
    const double value = number.get<double>();
    const bool infinite = std::isinf(value);
    const bool representable =
        !std::isnan(value) && (infinite || std::abs(value) <= std::numeric_limits<float>::max());
    if (!representable || (finite && infinite)) {
        throw FormatError(fmt::format("{} is {}, not a {}number", path, value, finite ? "finite " : ""));
    }
    return static_cast<float>(value);
}

float readFloat(const json& object, const std::string& path, std::string_view key, bool finite = true) {
    return readNumber(member(object, path, key), at(path, key), finite);
}

int readInt(const json& object, const std::string& path, std::string_view key, int min, int max) {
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

engine::AnimationCurve readCurve(const json& object, const std::string& path, std::string_view key) {
    const std::string curvePath = at(path, key);
    engine::AnimationCurve curve;
    const json& keys = readArray(object, path, key);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string keyPath = at(curvePath, i);
        const json& k = keys[i];
        engine::Keyframe frame;
        frame.time = readFloat(k, keyPath, "time");
        frame.value = readFloat(k, keyPath, "value");
        frame.inTangent = readFloat(k, keyPath, "inTangent", false);
        frame.outTangent = readFloat(k, keyPath, "outTangent", false);
        frame.inWeight = readFloat(k, keyPath, "inWeight");
        frame.outWeight = readFloat(k, keyPath, "outWeight");
        frame.weightedMode = static_cast<engine::WeightedMode>(readInt(k, keyPath, "weightedMode", 0, 3));
        if (curve.addKey(frame) < 0) {
            throw FormatError(fmt::format("{} repeats the time {} of another key", keyPath, frame.time));
        }
    }
    return curve;
}

void checkRecord(const HairStrandStruct& record, const std::string& path) {
    float floats[sizeof(HairStrandStruct) / sizeof(float)];
    std::memcpy(floats, &record, sizeof record);
    constexpr std::size_t clumpIndexFloat = offsetof(HairStrandStruct, clumpIndices) / sizeof(float);
    for (std::size_t i = 0; i < std::size(floats); ++i) {
        if (i != clumpIndexFloat && !std::isfinite(floats[i])) {
            throw FormatError(
                fmt::format("{} holds {} at byte {}, not a finite number", path, floats[i], i * 4));
        }
    }
    for (int corner = 0; corner < 3; ++corner) {
        const float index = record.triangles[corner];
        if (index < 0.0f || index > kMaxVertexIndex || index != std::floor(index)) {
            throw FormatError(fmt::format("{} has the triangle index {}, not a vertex index", path, index));
        }
    }
    if (record.clumpIndices < -1) {
        throw FormatError(fmt::format("{} has the clump index {}", path, record.clumpIndices));
    }
}

std::vector<HairStrand> readRecords(const json& object, const std::string& path, std::string_view key) {
    const std::string recordsPath = at(path, key);
    const auto& bytes = field(object, path, key, &json::is_binary, "a byte string").get_binary();
    if (bytes.size() % sizeof(HairStrandStruct) != 0) {
        throw FormatError(fmt::format("{} is truncated: {} bytes are not whole records of {} bytes",
                                      recordsPath, bytes.size(), sizeof(HairStrandStruct)));
    }
    std::vector<HairStrand> strands(bytes.size() / sizeof(HairStrandStruct));
    for (std::size_t i = 0; i < strands.size(); ++i) {
        HairStrandStruct record;
        std::memcpy(&record, bytes.data() + i * sizeof record, sizeof record);
        checkRecord(record, at(recordsPath, i));
        strands[i] = record.convertToObject();
    }
    return strands;
}

std::shared_ptr<VerletSimulationSettings> readSettings(const json& object, const std::string& path) {
    auto s = std::make_shared<VerletSimulationSettings>();
    s->enableMovement = readBool(object, path, "enableMovement");
    s->constraintIterations = readInt(object, path, "constraintIterations", 1, 1000);
    const json& gravity = readArray(object, path, "gravity");
    if (gravity.size() != 3) {
        throw FormatError(fmt::format("{} does not have 3 components", at(path, "gravity")));
    }
    for (int i = 0; i < 3; ++i) {
        s->gravity[i] = readNumber(gravity[static_cast<std::size_t>(i)], at(at(path, "gravity"), i));
    }
    s->drag = readFloat(object, path, "drag");
    s->stiffnessRoot = readFloat(object, path, "stiffnessRoot");
    s->stiffnessTip = readFloat(object, path, "stiffnessTip");
    s->collideWithSourceMesh = readBool(object, path, "collideWithSourceMesh");
    s->colliderSkinWidth = readFloat(object, path, "colliderSkinWidth");
    s->sdfColliderResolution = readInt(object, path, "sdfColliderResolution", 1, 1024);
    s->gridAllocationMultiplier = readFloat(object, path, "gridAllocationMultiplier");
    s->extraPaddingInCells = readFloat(object, path, "extraPaddingInCells");
    s->useForwardCollision = readBool(object, path, "useForwardCollision");
    s->isFirstNodeFixed = readBool(object, path, "isFirstNodeFixed");
    s->keepShapeStrength = readFloat(object, path, "keepShapeStrength");
    s->isUnsupportedSDFPlatform = readBool(object, path, "isUnsupportedSDFPlatform");
    return s;
}

std::shared_ptr<HairStrandLayer> readLayer(const json& object, const std::string& path) {
    auto layer = std::make_shared<HairStrandLayer>();
    layer->layerHairStrands.set(readRecords(object, path, "layerHairStrands"));
    const json& levels = readArray(object, path, "clumpsModifiers");
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const std::string levelPath = at(at(path, "clumpsModifiers"), i);
        auto level = std::make_shared<ClumpModifierLayer>();
        level->clumps.set(readRecords(levels[i], levelPath, "clumps"));
        level->attractionCurve = readCurve(levels[i], levelPath, "attractionCurve");
        layer->clumpsModifiers.push_back(std::move(level));
    }
    const std::string cardPath = at(path, "cardMeshProperties");
    const json& card = member(object, path, "cardMeshProperties");
    CardMeshProperties& properties = layer->cardMeshProperties;
    properties.cardSubdivisionsX =
        readInt(card, cardPath, "cardSubdivisionsX", 1, FurAssetFormat::MAX_CARD_SUBDIVISIONS);
    properties.cardSubdivisionsY =
        readInt(card, cardPath, "cardSubdivisionsY", 1, FurAssetFormat::MAX_CARD_SUBDIVISIONS);
    properties.shapeCurve = readCurve(card, cardPath, "shapeCurve");
    properties.moveCurve = readCurve(card, cardPath, "moveCurve");
    const json& settings = member(object, path, "verletSimulationSettings");
    if (!settings.is_null()) {
        layer->verletSimulationSettings = readSettings(settings, at(path, "verletSimulationSettings"));
    }
    layer->sourceMeshNormalToStrandNormalPercent =
        readFloat(object, path, "sourceMeshNormalToStrandNormalPercent");
    layer->layerName = readString(object, path, "layerName");
    return layer;
}

void readContainer(const json& body, FurContainer& container) {
    const std::string root;
    container.id = readInt(body, root, "id", std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max());
    const json& layers = readArray(body, root, "layerStrandsList");
    for (std::size_t i = 0; i < layers.size(); ++i) {
        container.layerStrandsList.push_back(readLayer(layers[i], at(std::string("layerStrandsList"), i)));
    }
    const json& lods = readArray(body, root, "furLods");
    for (std::size_t i = 0; i < lods.size(); ++i) {
        const std::string lodPath = at(std::string("furLods"), i);
        container.furLods.push_back(
            {readFloat(lods[i], lodPath, "strandsScale"),
             readInt(lods[i], lodPath, "skipStrandsCount", 0, std::numeric_limits<std::int32_t>::max()),
             readFloat(lods[i], lodPath, "startDistance")});
    }
    container.culledDistance = readFloat(body, root, "culledDistance");
    container.groomContainerGuid = readString(body, root, "groomContainerGuid");
    container.worldScale = readFloat(body, root, "worldScale");
}

std::string failure(const std::string& name, std::string_view reason) {
    return fmt::format("Plumo error: Could not load the fur asset {}: {}", name, reason);
}

} // namespace

engine::Status FurAssetFormat::save(const FurContainer& container, const std::filesystem::path& file) {
    return engine::saveDocument(file, {std::string(TYPE_NAME), VERSION, containerToJson(container)});
}

engine::Status FurAssetFormat::load(const std::filesystem::path& file, FurContainer& container) {
    const auto bytes = engine::AtomicFile::read(file, MAX_FILE_BYTES);
    if (!bytes) {
        return engine::Status::failure(bytes.kind(), failure(file.string(), bytes.error()));
    }
    return decode(bytes.value(), file.string(), container);
}

engine::Status FurAssetFormat::decode(std::span<const std::uint8_t> bytes, const std::string& name,
                                      FurContainer& container) {
    auto document = engine::decodeDocument(bytes, name, TYPE_NAME, VERSION,
                                           {.maxBytes = MAX_FILE_BYTES, .structure = {.maxDepth = 16}});
    if (!document) {
        return engine::Status::failure(document.kind(), failure(name, document.error()));
    }
    try {
        readContainer(document->body, container);
    } catch (const std::exception& error) {
        return engine::Status::failure(engine::StorageError::Unreadable, failure(name, error.what()));
    }
    return {};
}

} // namespace PlumoGroomingTool
