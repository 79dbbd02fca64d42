/*
 * Converts hair assets to and from their document form and tells stored assets apart from curve
 * files. Saving packs the fields into one JSON body, with points and colours as byte strings, and
 * hands it to the document writer. Loading runs the other way: bytes are decoded to a document,
 * and readContainer then checks and copies its fields one by one. The field readers report faults
 * by throwing, and readDocument turns these into a Status, so callers deal with results rather
 * than format exceptions. loadAssetOrCurves shares that path but first decides which of the two
 * kinds of file it has.
 */
#include "PlumoGroomingTool/hair/HairAssetFormat.h"

#include "PlumoGroomingTool/hair/HairContainer.h"
#include "PlumoGroomingTool/hair/HairCurveFile.h"
#include "PlumoGroomingTool/runtime/AssetFields.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/Document.h"

#include <algorithm>
#include <cstring>
#include <fmt/format.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace PlumoGroomingTool {
namespace {

using nlohmann::json;
using namespace AssetFields;

/// An integer at the root; the hair asset words its range in a message of its own.
int readRootInt(const json& object, std::string_view key, int min, int max) {
    const json& value = member(object, "", key);
    // The range is tested on the double value, before the narrowing to int. An id of 4294967296 is
    // an integer in JSON but would narrow to 0; as a double it is plainly above max and is
    // refused.
    if (!value.is_number_integer() || value.get<double>() < min || value.get<double>() > max) {
        throw FormatError(
            fmt::format("{} is {}, not an integer between {} and {}", key, value.dump(), min, max));
    }
    return value.get<int>();
}

/// A key's weighted mode; the hair asset words its range in a message of its own.
engine::WeightedMode readHairWeightedMode(const json& key, const std::string& keyPath) {
    const json& mode = member(key, keyPath, "weightedMode");
    if (!mode.is_number_integer() || mode.get<int>() < 0 || mode.get<int>() > 3) {
        throw FormatError(fmt::format("{}.weightedMode is {}, not 0 to 3", keyPath, mode.dump()));
    }
    return static_cast<engine::WeightedMode>(mode.get<int>());
}

// Fills the container as it reads, so an exception part way leaves it half filled. Colours are
// assigned only when their key is present, so a container that already had some would keep them;
// callers therefore pass a fresh one.
void readContainer(const json& body, HairContainer& container) {
    container.id = readRootInt(body, "id", std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max());
    // Must be read before the points: its checked value is the divisor in the whole-strand test
    // below.
    container.pointsPerStrand = readRootInt(body, "pointsPerStrand", HairContainer::MIN_POINTS_PER_STRAND,
                                            HairContainer::MAX_POINTS_PER_STRAND);
    container.objectScaleAtSkinning = readFloat(body, "", "objectScaleAtSkinning");
    container.shapeCurve = readCurve(body, "", "shapeCurve", readHairWeightedMode);
    container.strandsWidth = readFloat(body, "", "strandsWidth");
    if (container.strandsWidth < 0.0f) {
        throw FormatError(fmt::format("strandsWidth is {}, not 0 or more", container.strandsWidth));
    }
    container.isSkinned = readBool(body, "", "isSkinned");
    const auto bytes = readRecordBytes(body, "", "hairStrandPoints", sizeof(HairStrandPointStruct));
    const std::size_t count = bytes.size() / sizeof(HairStrandPointStruct);
    // With 48-byte records, 4800 bytes are 100 points; at 8 points per strand 4 would be left
    // over, so the file is refused. Zero points pass as an asset without strands.
    if (count % static_cast<std::size_t>(container.pointsPerStrand) != 0) {
        throw FormatError(fmt::format("hairStrandPoints holds {} points, not whole strands of {}", count,
                                      container.pointsPerStrand));
    }
    container.hairStrandPoints.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string path = at(std::string("hairStrandPoints"), i);
        // Each record is checked before it is converted, and path carries its index so that the
        // message points to the faulty record.
        checkFinite(bytes.subspan(i * sizeof(HairStrandPointStruct), sizeof(HairStrandPointStruct)), path);
        HairStrandPointStruct record;
        // The byte string promises no alignment for the record type, so the record is copied out
        // instead of being read through a cast pointer.
        std::memcpy(&record, bytes.data() + i * sizeof record, sizeof record);
        checkTriangle(std::span<const float, 3>(&record.triangleIndices[0], 3), path);
        container.hairStrandPoints[i] = HairStrandPoint::convertToSObject(record);
    }
    if (body.contains("pointColors")) {
        container.pointColors = readRecords<glm::vec3>(body, "", "pointColors");
        // Colours pair with points by index, so there must be one for each point or none at all:
        // 100 points need exactly 100 colours.
        if (!container.pointColors.empty() && container.pointColors.size() != count) {
            throw FormatError(fmt::format("pointColors holds {} colours for {} points",
                                          container.pointColors.size(), count));
        }
    }
}

std::string failure(const std::string& name, std::string_view reason) {
    return fmt::format("Plumo error: Could not load the hair asset {}: {}", name, reason);
}

/// The limits of a hair asset file.
const engine::DocumentLimits LIMITS{.maxBytes = HairAssetFormat::MAX_FILE_BYTES,
                                    .structure = {.maxDepth = 8}};

engine::Status readDocument(const engine::Document& document, const std::string& name,
                            HairContainer& container) {
    // Catching std::exception covers errors thrown by the JSON library as well as the FormatErrors
    // thrown here. All of them are reported as Unreadable, with the source's name in front.
    try {
        readContainer(document.body, container);
    } catch (const std::exception& error) {
        return engine::Status::failure(engine::StorageError::Unreadable, failure(name, error.what()));
    }
    return {};
}

} // namespace

engine::Status HairAssetFormat::save(const HairContainer& container, const std::filesystem::path& file) {
    json body = {{"id", container.id},
                 {"pointsPerStrand", container.pointsPerStrand},
                 {"objectScaleAtSkinning", container.objectScaleAtSkinning},
                 {"shapeCurve", curveToJson(container.shapeCurve)},
                 {"strandsWidth", container.strandsWidth},
                 {"isSkinned", container.isSkinned},
                 {"hairStrandPoints",
                  json::binary(packRecords(container.hairStrandPoints, &HairStrandPoint::convertToStruct))}};
    // The key is left out when there are no colours, which readContainer accepts as an asset
    // without them.
    if (!container.pointColors.empty()) {
        body["pointColors"] =
            json::binary(packRecords(container.pointColors, [](const glm::vec3& color) { return color; }));
    }
    return engine::saveDocument(file, {std::string(TYPE_NAME), VERSION, std::move(body)});
}

engine::Status HairAssetFormat::load(const std::filesystem::path& file, HairContainer& container) {
    const auto bytes = engine::AtomicFile::read(file, MAX_FILE_BYTES);
    // The kind of the read error is passed on unchanged, so a caller can still tell a failed read
    // from bad content.
    if (!bytes) {
        return engine::Status::failure(bytes.kind(), failure(file.string(), bytes.error()));
    }
    return decode(bytes.value(), file.string(), container);
}

engine::Status HairAssetFormat::decode(std::span<const std::uint8_t> bytes, const std::string& name,
                                       HairContainer& container) {
    const auto document = engine::decodeDocument(bytes, name, TYPE_NAME, VERSION, LIMITS);
    if (!document) {
        return engine::Status::failure(document.kind(), failure(name, document.error()));
    }
    return readDocument(document.value(), name, container);
}

engine::Result<HairSource> HairAssetFormat::loadAssetOrCurves(const std::filesystem::path& file) {
    using R = engine::Result<HairSource>;
    // The kind of file is not known before its bytes are read, so the larger of the two limits
    // applies here. The asset's own limit reaches the decoder through LIMITS.
    const std::size_t limit = std::max(MAX_FILE_BYTES, HairCurveFile::MAX_FILE_BYTES);
    const auto bytes = engine::AtomicFile::read(file, limit);
    if (!bytes) {
        return R::failure(bytes.kind(),
                          fmt::format("Plumo error: Could not read {}: {}", file.string(), bytes.error()));
    }
    // Only a file that is no hair asset at all (another document, or bytes that are no document and do not
    // name the type) is read as curves, so a damaged asset reports its own fault.
    const auto document = engine::decodeDocument(bytes.value(), file.string(), TYPE_NAME, VERSION, LIMITS);
    // CBOR stores text as plain UTF-8 bytes, so a raw search can find the type name even when the
    // document cannot be decoded. The view refers to the bytes without copying them.
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    const bool namesItself = text.find(TYPE_NAME) != std::string_view::npos;
    // An asset cut off near its end still contains its type name, so it is Unreadable and reported
    // as a damaged asset. Unreadable bytes without the name go on to the curve reader.
    if (document.ok() || document.kind() == engine::StorageError::UnsupportedVersion ||
        (document.kind() == engine::StorageError::Unreadable && namesItself)) {
        auto asset = std::make_shared<HairContainer>();
        const engine::Status read =
            document.ok()
                ? readDocument(document.value(), file.string(), *asset)
                : engine::Status::failure(document.kind(), failure(file.string(), document.error()));
        if (!read) {
            return R::failure(read.kind(), read.error());
        }
        return HairSource{std::move(asset), {}};
    }
    auto curves = HairCurveFile::decode(bytes.value(), file.string());
    if (!curves) {
        return R::failure(curves.kind(), curves.error());
    }
    // The null asset tells the caller to use the curves.
    return HairSource{nullptr, std::move(curves.value())};
}

} // namespace PlumoGroomingTool
