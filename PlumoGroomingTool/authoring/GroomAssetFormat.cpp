/*
 * Turns a groom asset into a CBOR document and back, accepting it only when its counts fit a given
 * fur asset. Saving runs that count check first, then builds a JSON tree in which grooms and
 * strands are packed binary records, and hands the tree to the document writer. Loading reads a
 * size-limited file, decodes the document, fills the groom field by field, and runs the same count
 * check last. The reading helpers throw on a bad value, carrying a path that says where it sits;
 * decoding turns the exception into a failure status. Writers and readers are separate
 * hand-written lists, so a persisted field must appear in both under the same key.
 */
#include "PlumoGroomingTool/authoring/GroomAssetFormat.h"

#include "PlumoGroomingTool/authoring/GroomContainer.h"
#include "PlumoGroomingTool/runtime/AssetFields.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/Document.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace PlumoGroomingTool {
namespace {

using nlohmann::json;
using namespace AssetFields;

// ---- writing ----

json groomsToJson(const SharedArray<StrandGroom>& grooms) {
    // Packs the grooms in array order as one byte string instead of a JSON array per groom. At 80
    // bytes a record, 1,000 grooms take 80,000 bytes. The order carries meaning, since grooms are
    // matched to strands and guides by position.
    return json::binary(packRecords(*grooms.get(), &StrandGroomStruct::convertToStruct));
}

// Produces the flat object that `readPainter` takes apart again; a key changed here must change
// there too.
json painterToJson(const PainterProperties& p) {
    // A braced list whose entries are all pairs starting with a string becomes a JSON object. The
    // four colour components start with a number, so they become an array in the order r, g, b, a.
    return {{"isBrushMenuExpanded", p.isBrushMenuExpanded},
            {"brushSize", p.brushSize},
            {"brushFalloff", p.brushFalloff},
            {"brushOpacity", p.brushOpacity},
            {"brushFalloffPercentOfBrushSize", p.brushFalloffPercentOfBrushSize},
            {"isNormalIgnored", p.isNormalIgnored},
            {"isSelectionLocked", p.isSelectionLocked},
            {"isMirrorMode", p.isMirrorMode},
            {"mirrorAxisTab", p.mirrorAxisTab},
            {"type", p.type},
            {"painterMagnitudeIntensity", p.painterMagnitudeIntensity},
            {"clumpMaskIntensity", p.clumpMaskIntensity},
            {"maskErase", p.maskErase},
            {"isClumpTwistSelected", p.isClumpTwistSelected},
            {"twistAmount", p.twistAmount},
            {"twistSpread", p.twistSpread},
            {"overrideColor", {p.overrideColor.r, p.overrideColor.g, p.overrideColor.b, p.overrideColor.a}},
            {"overrideIntensity", p.overrideIntensity},
            {"resetWidthAmount", p.resetWidthAmount},
            {"resetLengthAmount", p.resetLengthAmount},
            {"resetBendAmount", p.resetBendAmount},
            {"resetOrientAmount", p.resetOrientAmount},
            {"isGroomAllLayerAtOnce", p.isGroomAllLayerAtOnce}};
}

// Serialises one layer with its clump levels nested inside it. Buffers and update flags are left
// out, as they are runtime state and not part of the asset.
json layerToJson(const GroomLayer& layer) {
    // Starting from an explicit array makes a layer without clump levels write an empty array; a
    // default-constructed value would be written as null, which is not an array.
    json levels = json::array();
    for (const auto& level : layer.clumpModifiers) {
        levels.push_back({{"id", level->id},
                          {"clumpsSpacing", level->clumpsSpacing},
                          {"curveSum", level->curveSum},
                          {"attractionCurve", curveToJson(level->attractionCurve)},
                          {"strandsGroom", groomsToJson(level->strandsGroom)}});
    }
    // `levels` is moved in because it already holds the packed grooms of the clump levels, which
    // would otherwise be copied. The deleted strands are packed directly, since `groomsToJson`
    // converts grooms only.
    return {{"id", layer.id},
            {"distanceBetweenStrands", layer.distanceBetweenStrands},
            {"minHeight", layer.minHeight},
            {"maxHeight", layer.maxHeight},
            {"minWidth", layer.minWidth},
            {"maxWidth", layer.maxWidth},
            {"randomRotation", layer.randomRotation},
            {"randomHeight", layer.randomHeight},
            {"isHidden", layer.isHidden},
            {"clumpModifiers", std::move(levels)},
            {"strandsGroomOneToOne", groomsToJson(layer.strandsGroomOneToOne)},
            {"permanentlyDeletedGrooms", groomsToJson(layer.permanentlyDeletedGrooms)},
            {"permanentlyDeletedStrands", json::binary(packRecords(*layer.permanentlyDeletedStrands.get(),
                                                                   &HairStrand::convertToStruct))}};
}

// ---- reading: every accessor names the value it rejects ----

std::vector<StrandGroom> readGrooms(const json& object, const std::string& path, std::string_view key) {
    // Counterpart of `groomsToJson`: the records are unpacked in file order, so a groom keeps the
    // index it had when saved.
    std::vector<StrandGroom> grooms;
    for (const StrandGroomStruct& record : readRecords<StrandGroomStruct>(object, path, key)) {
        grooms.push_back(StrandGroom::convertFromStruct(record));
    }
    return grooms;
}

// Unpacks strand records as `readGrooms` does for grooms, but also checks the triangle corners
// before converting, because they are vertex indices kept as floats.
std::vector<HairStrand> readStrands(const json& object, const std::string& path, std::string_view key) {
    std::vector<HairStrand> strands;
    // Path of the record list, extended by the record index when a strand is rejected, so the
    // message points at the exact record.
    const std::string recordsPath = at(path, key);
    // The last argument gives the place of `clumpIndices` counted in float-sized slots, not bytes:
    // a byte offset of 16 would be slot 4. Deriving it with `offsetof` keeps it right when fields
    // in front of it change.
    const auto records = readRecords<HairStrandStruct>(
        object, path, key, {offsetof(HairStrandStruct, clumpIndices) / sizeof(float)});
    for (std::size_t i = 0; i < records.size(); ++i) {
        for (int corner = 0; corner < 3; ++corner) {
            const float index = records[i].triangles[corner];
            // Lets through whole numbers from zero up: 7.0 passes, while -1.0 and 2.5 are
            // rejected. NaN is rejected too, because it compares unequal even to its own floor.
            if (index < 0.0f || index != std::floor(index)) {
                throw FormatError(fmt::format("{} has the triangle index {}, not a vertex index",
                                              at(recordsPath, i), index));
            }
        }
        strands.push_back(records[i].convertToObject());
    }
    return strands;
}

// Builds a complete new settings object, so an exception halfway through leaves no partly filled
// settings in the groom.
PainterProperties readPainter(const json& o, const std::string& path) {
    PainterProperties p;
    p.isBrushMenuExpanded = readBool(o, path, "isBrushMenuExpanded");
    p.brushSize = readFloat(o, path, "brushSize");
    p.brushFalloff = readFloat(o, path, "brushFalloff");
    p.brushOpacity = readFloat(o, path, "brushOpacity");
    p.brushFalloffPercentOfBrushSize = readFloat(o, path, "brushFalloffPercentOfBrushSize");
    p.isNormalIgnored = readBool(o, path, "isNormalIgnored");
    p.isSelectionLocked = readBool(o, path, "isSelectionLocked");
    p.isMirrorMode = readBool(o, path, "isMirrorMode");
    p.mirrorAxisTab = readInt(o, path, "mirrorAxisTab", 0, 2);
    // The bounds follow the number of brush kinds: with a count of 5, the limits passed would be 0
    // and 4. Adding a kind widens the range without a change here.
    p.type = readInt(o, path, "type", 0, PAINT_TYPE_COUNT - 1);
    p.painterMagnitudeIntensity = readFloat(o, path, "painterMagnitudeIntensity");
    p.clumpMaskIntensity = readFloat(o, path, "clumpMaskIntensity");
    p.maskErase = readBool(o, path, "maskErase");
    p.isClumpTwistSelected = readBool(o, path, "isClumpTwistSelected");
    p.twistAmount = readFloat(o, path, "twistAmount");
    p.twistSpread = readFloat(o, path, "twistSpread");
    const json& color = readArray(o, path, "overrideColor");
    // The size is tested before the loop because indexing a constant JSON array past its end is
    // undefined behaviour, not an exception.
    if (color.size() != 4) {
        throw FormatError(fmt::format("{} does not have 4 components", at(path, "overrideColor")));
    }
    for (int i = 0; i < 4; ++i) {
        p.overrideColor[i] = readNumber(color[static_cast<std::size_t>(i)], at(at(path, "overrideColor"), i));
    }
    p.overrideIntensity = readFloat(o, path, "overrideIntensity");
    p.resetWidthAmount = readFloat(o, path, "resetWidthAmount");
    p.resetLengthAmount = readFloat(o, path, "resetLengthAmount");
    p.resetBendAmount = readFloat(o, path, "resetBendAmount");
    p.resetOrientAmount = readFloat(o, path, "resetOrientAmount");
    p.isGroomAllLayerAtOnce = readBool(o, path, "isGroomAllLayerAtOnce");
    return p;
}

// Reads one layer and its clump levels; `path` is this layer's place in the document and prefixes
// the messages of everything nested in it.
std::shared_ptr<GroomLayer> readLayer(const json& o, const std::string& path) {
    auto layer = std::make_shared<GroomLayer>();
    layer->id = readString(o, path, "id");
    layer->distanceBetweenStrands = readFloat(o, path, "distanceBetweenStrands");
    // Written as a negated comparison so that NaN fails along with zero and negative values; `<=
    // 0` would let NaN pass.
    if (!(layer->distanceBetweenStrands > 0.0f)) {
        throw FormatError(fmt::format("{} is {}, not a positive spacing", at(path, "distanceBetweenStrands"),
                                      layer->distanceBetweenStrands));
    }
    layer->minHeight = readFloat(o, path, "minHeight");
    layer->maxHeight = readFloat(o, path, "maxHeight");
    layer->minWidth = readFloat(o, path, "minWidth");
    layer->maxWidth = readFloat(o, path, "maxWidth");
    layer->randomRotation = readFloat(o, path, "randomRotation");
    layer->randomHeight = readFloat(o, path, "randomHeight");
    layer->isHidden = readBool(o, path, "isHidden");
    const json& levels = readArray(o, path, "clumpModifiers");
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const std::string levelPath = at(at(path, "clumpModifiers"), i);
        auto level = std::make_shared<ClumpGroomModifier>();
        level->id = readString(levels[i], levelPath, "id");
        level->clumpsSpacing = readFloat(levels[i], levelPath, "clumpsSpacing");
        if (!(level->clumpsSpacing > 0.0f)) {
            throw FormatError(fmt::format("{} is {}, not a positive spacing", at(levelPath, "clumpsSpacing"),
                                          level->clumpsSpacing));
        }
        // A value of -1 means that no checksum was taken yet, so it is a legitimate value here and
        // gets no range check.
        level->curveSum = readFloat(levels[i], levelPath, "curveSum");
        level->attractionCurve = readCurve(levels[i], levelPath, "attractionCurve");
        level->strandsGroom.set(readGrooms(levels[i], levelPath, "strandsGroom"));
        layer->clumpModifiers.push_back(std::move(level));
    }
    layer->strandsGroomOneToOne.set(readGrooms(o, path, "strandsGroomOneToOne"));
    layer->permanentlyDeletedGrooms.set(readGrooms(o, path, "permanentlyDeletedGrooms"));
    layer->permanentlyDeletedStrands.set(readStrands(o, path, "permanentlyDeletedStrands"));
    // Deleted grooms and strands form pairs by index, so 3 grooms for 2 strands is an error.
    // `mismatch` does not look at these two lists, which is why they are compared here.
    if (layer->permanentlyDeletedGrooms.size() != layer->permanentlyDeletedStrands.size()) {
        throw FormatError(fmt::format("{} holds {} permanently deleted grooms for {} strands", path,
                                      layer->permanentlyDeletedGrooms.size(),
                                      layer->permanentlyDeletedStrands.size()));
    }
    return layer;
}

// Fills `groom` in place as it goes. When a value is rejected, the fields read before it stay
// changed, so callers must pass a fresh asset and discard it on failure.
void readContainer(const json& body, GroomContainer& groom) {
    const std::string root;
    groom.worldScale = readFloat(body, root, "worldScale");
    if (!(groom.worldScale > 0.0f)) {
        throw FormatError(fmt::format("worldScale is {}, not a positive scale", groom.worldScale));
    }
    groom.isUsingCardPreset = readBool(body, root, "isUsingCardPreset");
    groom.setPainterProperties(std::make_shared<PainterProperties>(
        readPainter(member(body, root, "painterProperties"), "painterProperties")));
    // Layers are appended below, so any the container already holds must go first or the indices
    // would shift.
    groom.layers.clear();
    const json& layers = readArray(body, root, "layers");
    for (std::size_t i = 0; i < layers.size(); ++i) {
        groom.layers.push_back(readLayer(layers[i], at(std::string("layers"), i)));
    }
    // Must come after the layers, whose number sets the upper bound: 3 layers allow 0 to 2. With
    // no layers the bound is held at 0 instead of becoming -1.
    groom.activeLayerIndex =
        readInt(body, root, "activeLayerIndex", 0, std::max(static_cast<int>(groom.layers.size()) - 1, 0));
}

// Shared wording for load failures, so errors from reading the file, decoding it and checking its
// values look alike to the user.
std::string failure(const std::string& name, std::string_view reason) {
    return fmt::format("Plumo error: Could not load the groom asset {}: {}", name, reason);
}

} // namespace

// Compares counts, not contents, and returns the first difference found. Both `save` and `decode`
// use it, so the rule for writing a file is also the rule for accepting one.
std::string GroomAssetFormat::mismatch(GroomContainer& groom, const FurContainer& fur) {
    // This test has to come first: the loop below uses the groom's layer index on the fur's layer
    // list and relies on equal lengths.
    if (groom.layers.size() != fur.layerStrandsList.size()) {
        return fmt::format("it has {} layers, the fur asset {}", groom.layers.size(),
                           fur.layerStrandsList.size());
    }
    for (std::size_t i = 0; i < groom.layers.size(); ++i) {
        const GroomLayer& layer = *groom.layers[i];
        const HairStrandLayer& furLayer = *fur.layerStrandsList[i];
        if (layer.strandsGroomOneToOne.size() != furLayer.layerHairStrands.size()) {
            return fmt::format("layer {} has {} grooms for {} strands", i, layer.strandsGroomOneToOne.size(),
                               furLayer.layerHairStrands.size());
        }
        for (std::size_t c = 0; c < layer.clumpModifiers.size(); ++c) {
            const std::size_t grooms = layer.clumpModifiers[c]->strandsGroom.size();
            // A groom level with no counterpart in the fur counts as having zero guides, which
            // also avoids indexing past the fur's levels.
            const std::size_t guides =
                c < furLayer.clumpsModifiers.size() ? furLayer.clumpsModifiers[c]->clumps.size() : 0;
            // A level without grooms is accepted whatever the fur holds. For 40 guides, 0 or 40
            // grooms pass and 39 do not.
            if (grooms != 0 && grooms != guides) {
                return fmt::format("clump level {} of layer {} has {} grooms for {} clump guides", c, i,
                                   grooms, guides);
            }
        }
    }
    return {};
}

engine::Status GroomAssetFormat::save(GroomContainer& groom, const FurContainer& fur,
                                      const std::filesystem::path& file) {
    // Checked before anything is built or written, so a refused save leaves an existing file as it
    // was.
    if (const std::string reason = mismatch(groom, fur); !reason.empty()) {
        return engine::Status::failure(
            engine::StorageError::WriteFailed,
            fmt::format("Plumo error: Could not save the groom asset {}: {}", file.string(), reason));
    }
    json layers = json::array();
    for (const auto& layer : groom.layers) {
        layers.push_back(layerToJson(*layer));
    }
    // The painter settings are dereferenced here, so the groom must have them set before it is
    // saved.
    json body = {{"worldScale", groom.worldScale},
                 {"activeLayerIndex", groom.activeLayerIndex},
                 {"isUsingCardPreset", groom.isUsingCardPreset},
                 {"painterProperties", painterToJson(*groom.painterProperties())},
                 {"layers", std::move(layers)}};
    return engine::saveDocument(file, {std::string(TYPE_NAME), VERSION, std::move(body)});
}

engine::Status GroomAssetFormat::load(const std::filesystem::path& file, const FurContainer& fur,
                                      GroomContainer& groom) {
    // The limit is 256 × 2^20 = 268,435,456 bytes. A read failure keeps its own error kind, so
    // callers can tell it from bad content.
    const auto bytes = engine::AtomicFile::read(file, MAX_FILE_BYTES);
    if (!bytes) {
        return engine::Status::failure(bytes.kind(), failure(file.string(), bytes.error()));
    }
    return decode(bytes.value(), file.string(), fur, groom);
}

engine::Status GroomAssetFormat::decode(std::span<const std::uint8_t> bytes, const std::string& name,
                                        const FurContainer& fur, GroomContainer& groom) {
    // The nesting written above runs through body, layers, layer, clump levels, level and then its
    // curve; additions to the format have to stay within the depth of 16.
    auto document = engine::decodeDocument(bytes, name, TYPE_NAME, VERSION,
                                           {.maxBytes = MAX_FILE_BYTES, .structure = {.maxDepth = 16}});
    if (!document) {
        return engine::Status::failure(document.kind(), failure(name, document.error()));
    }
    try {
        readContainer(document->body, groom);
    } catch (const std::exception& error) {
        // Catching the standard base class also covers exceptions raised by the JSON library
        // itself, so bad content ends as a status and does not escape to the caller.
        return engine::Status::failure(engine::StorageError::Unreadable, failure(name, error.what()));
    }
    // Runs last because it needs the grooms unpacked. A file can be well formed in itself and
    // still be refused here, for example with 500 grooms for a fur layer of 480 strands.
    if (const std::string reason = mismatch(groom, fur); !reason.empty()) {
        return engine::Status::failure(engine::StorageError::Unreadable,
                                       failure(name, reason + " (it belongs to another fur asset)"));
    }
    return {};
}

} // namespace PlumoGroomingTool
