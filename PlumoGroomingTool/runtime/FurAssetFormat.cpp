/*
 * Converts a FurContainer to a versioned document body and back, and estimates the memory its fur
 * would need when drawn. Loading runs from the file's bytes through the document decoder to a tree
 * of read functions that mirror the write functions key by key, so a key renamed on one side must
 * be renamed on the other. The readers throw on a bad value, with its path in the message, and
 * decoding turns that into a failed status. The footprint limit is checked last, once strand
 * counts and card sizes are known. Reading appends to the container's lists, so it expects an
 * empty container.
 */
#include "PlumoGroomingTool/runtime/FurAssetFormat.h"

#include "PlumoGroomingTool/Shader/CullingTriangle.h"
#include "PlumoGroomingTool/runtime/AssetFields.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/MeshBufferData.h"
#include "PlumoGroomingTool/simulation/VerletNode.h"
#include "PlumoGroomingTool/simulation/VerletRestPosition.h"
#include "PlumoGroomingTool/simulation/VerletSimulationSettings.h"
#include "engine/storage/Document.h"

#include <algorithm>
#include <cstdint>
#include <fmt/format.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace PlumoGroomingTool {
namespace {

using nlohmann::json;
using namespace AssetFields;

// ---- writing ----

json recordsToJson(const SharedArray<HairStrand>& strands) {
    // Strands are stored as one packed binary value rather than as JSON numbers, so the layout of
    // HairStrandStruct is part of the file format.
    return json::binary(packRecords(*strands.get(), &HairStrand::convertToStruct));
}

json settingsToJson(const VerletSimulationSettings& s) {
    // In this nested list the pairs that start with a string become object members, while the
    // three plain numbers of gravity become an array.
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
    // Starting from an explicit array makes a layer without clump levels write an empty array; a
    // default-constructed value would be written as null.
    json clumpLevels = json::array();
    for (const auto& level : layer.clumpsModifiers) {
        clumpLevels.push_back({{"clumps", recordsToJson(level->clumps)},
                               {"attractionCurve", curveToJson(level->attractionCurve)}});
    }
    // A layer without simulation settings writes an explicit null under its key, which readLayer
    // turns back into an empty pointer.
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

/// Checks what the finite-float check of a record leaves: its triangle and its clump index.
void checkRecord(const HairStrandStruct& record, const std::string& path) {
    checkTriangle(std::span<const float, 3>(&record.triangles[0], 3), path);
    // -1 is the lowest index accepted, so -1 passes and -2 throws.
    if (record.clumpIndices < -1) {
        throw FormatError(fmt::format("{} has the clump index {}", path, record.clumpIndices));
    }
}

std::vector<HairStrand> readStrands(const json& object, const std::string& path, std::string_view key) {
    // The braced list holds the position of clumpIndices counted in floats: a byte offset of 40,
    // for example, would give 10. That field is an integer and has to be left out of the
    // finite-float check, since the bits of a 32-bit -1 read as a float are NaN.
    const auto records = readRecords<HairStrandStruct>(
        object, path, key, {offsetof(HairStrandStruct, clumpIndices) / sizeof(float)}, checkRecord);
    std::vector<HairStrand> strands(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        strands[i] = records[i].convertToObject();
    }
    return strands;
}

// Fills a fresh settings object and returns it only when every field has been read; a throw part
// way discards it. The integer ranges are inclusive, so zero constraint iterations or a zero
// collider resolution is rejected.
std::shared_ptr<VerletSimulationSettings> readSettings(const json& object, const std::string& path) {
    auto s = std::make_shared<VerletSimulationSettings>();
    s->enableMovement = readBool(object, path, "enableMovement");
    s->constraintIterations = readInt(object, path, "constraintIterations", 1, 1000);
    const json& gravity = readArray(object, path, "gravity");
    // Checked before the loop so that indices 0 to 2 exist; an array with more than three
    // components is refused as well.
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
    layer->layerHairStrands.set(readStrands(object, path, "layerHairStrands"));
    const json& levels = readArray(object, path, "clumpsModifiers");
    // Levels keep their file order, and each gets its index in the path so that an error points to
    // the exact level.
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const std::string levelPath = at(at(path, "clumpsModifiers"), i);
        auto level = std::make_shared<ClumpModifierLayer>();
        level->clumps.set(readStrands(levels[i], levelPath, "clumps"));
        level->attractionCurve = readCurve(levels[i], levelPath, "attractionCurve");
        layer->clumpsModifiers.push_back(std::move(level));
    }
    const std::string cardPath = at(path, "cardMeshProperties");
    const json& card = member(object, path, "cardMeshProperties");
    CardMeshProperties& properties = layer->cardMeshProperties;
    // At least one quad in each direction is required. The upper bound also limits the factors
    // that the footprint estimate later multiplies by the strand count.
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
    // Any 32-bit value is a valid id, negative ones included; only numbers outside that range are
    // refused.
    container.id = readInt(body, root, "id", std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max());
    const json& layers = readArray(body, root, "layerStrandsList");
    for (std::size_t i = 0; i < layers.size(); ++i) {
        container.layerStrandsList.push_back(readLayer(layers[i], at(std::string("layerStrandsList"), i)));
    }
    const json& lods = readArray(body, root, "furLods");
    for (std::size_t i = 0; i < lods.size(); ++i) {
        const std::string lodPath = at(std::string("furLods"), i);
        // The values fill FurLodProperties by position, so their order must follow its members.
        // Braced initialisers are evaluated left to right, so the first bad field in this order is
        // the one reported.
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

// These checks tie the per-item costs to the real structure sizes, so changing a structure without
// updating its constant stops the build. Half a node and half a rest position per vertex amounts
// to one of each per row on a card one quad wide, which has two vertices across.
static_assert(FurAssetFormat::BYTES_PER_VERTEX ==
              2 * sizeof(MeshBufferData) + (sizeof(VerletNode) + sizeof(VerletRestPosition)) / 2);
// Nine 32-bit integers make 36 bytes per triangle, to which two culling records are added.
static_assert(FurAssetFormat::BYTES_PER_TRIANGLE ==
              3 * 3 * sizeof(std::int32_t) + 2 * sizeof(CullingTriangle));
static_assert(FurAssetFormat::BYTES_PER_STRAND == 2 * sizeof(HairStrandStruct));
static_assert(FurAssetFormat::BYTES_PER_CLUMP_POINT == sizeof(glm::vec4));

// A grid has one more line of vertices than quads in each direction: 3 x 4 quads give 4 * 5 = 20
// vertices. Negative subdivisions count as zero, and the product is taken in 64 bits so that it
// cannot overflow an int.
std::uint64_t cardVertices(const CardMeshProperties& card) {
    return std::uint64_t(std::max(card.cardSubdivisionsX, 0) + 1) *
           std::uint64_t(std::max(card.cardSubdivisionsY, 0) + 1);
}

// Two triangles per quad, so 3 x 4 quads give 24; a card with zero subdivisions in either
// direction has none.
std::uint64_t cardTriangles(const CardMeshProperties& card) {
    return 2 * std::uint64_t(std::max(card.cardSubdivisionsX, 0)) *
           std::uint64_t(std::max(card.cardSubdivisionsY, 0));
}

} // namespace

// Sums over all layers the cost of every strand's card plus that of every clump. A layer of 1000
// strands with 1 x 4 cards, for example, counts 1000 times 10 vertices, 8 triangles and one strand
// cost.
std::uint64_t FurAssetFormat::footprintBytes(const FurContainer& container) {
    std::uint64_t bytes = 0;
    for (const auto& layer : container.layerStrandsList) {
        const CardMeshProperties& card = layer->cardMeshProperties;
        bytes +=
            layer->layerHairStrands.size() * (cardVertices(card) * BYTES_PER_VERTEX +
                                              cardTriangles(card) * BYTES_PER_TRIANGLE + BYTES_PER_STRAND);
        // A clump is charged one point per vertex row of the layer's card, so 4 quads along Y give
        // 5 points, plus the same strand cost as a hair strand.
        const auto rows = std::uint64_t(std::max(card.cardSubdivisionsY, 0) + 1);
        for (const auto& level : layer->clumpsModifiers) {
            bytes += level->clumps.size() * (rows * BYTES_PER_CLUMP_POINT + BYTES_PER_STRAND);
        }
    }
    return bytes;
}

// An empty result means the fur fits, and a footprint exactly at the limit still does. Otherwise
// the text lists strand count and card size layer by layer, the numbers that drive the cost.
std::string FurAssetFormat::footprintFault(const FurContainer& container) {
    const std::uint64_t bytes = footprintBytes(container);
    if (bytes <= MAX_FOOTPRINT_BYTES) {
        return {};
    }
    std::vector<std::string> layers;
    for (const auto& layer : container.layerStrandsList) {
        const CardMeshProperties& card = layer->cardMeshProperties;
        layers.push_back(fmt::format("{} strands of cards of {} x {} quads", layer->layerHairStrands.size(),
                                     card.cardSubdivisionsX, card.cardSubdivisionsY));
    }
    // The needed size is rounded up to whole MiB. With a limit of 64 MiB, one byte too many reads
    // as 65, where rounding down would claim that 64 is more than 64.
    return fmt::format("drawing its fur ({}) would take {} MiB, more than the {} MiB allowed",
                       fmt::join(layers, ", "), (bytes + (1 << 20) - 1) >> 20, MAX_FOOTPRINT_BYTES >> 20);
}

engine::Status FurAssetFormat::save(const FurContainer& container, const std::filesystem::path& file) {
    // The type name and version written here are the ones decode passes to the document decoder,
    // so both sides have to change together.
    return engine::saveDocument(file, {std::string(TYPE_NAME), VERSION, containerToJson(container)});
}

engine::Status FurAssetFormat::load(const std::filesystem::path& file, FurContainer& container) {
    // The size limit is applied while reading and again in decode, which can also be called with
    // bytes that did not come through here.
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
    // Exceptions from the readers end here and become a status, so callers need no handler for
    // them. Whatever was read before the throw stays in the container, so its contents count only
    // when the status is a success.
    try {
        readContainer(document->body, container);
    } catch (const std::exception& error) {
        return engine::Status::failure(engine::StorageError::Unreadable, failure(name, error.what()));
    }
    // Values that are each in range can still multiply to a huge total, since a small file may
    // pair many strands with finely divided cards. This check needs the filled container, so it
    // follows the reading.
    if (const std::string fault = footprintFault(container); !fault.empty()) {
        return engine::Status::failure(engine::StorageError::Unreadable, failure(name, fault));
    }
    return {};
}

} // namespace PlumoGroomingTool
