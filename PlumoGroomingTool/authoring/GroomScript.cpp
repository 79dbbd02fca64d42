/*
 * Turns a JSON list of steps into calls on an authoring component. Loading a file ends in the text
 * parser, which checks nesting, syntax and the outer list, then keeps the text and the step count.
 * The entries themselves are checked only when applied, one after another, by helpers that throw
 * on a malformed value; the apply loop catches this and returns a failure naming the step. Brush
 * settings live in the component's shared painter properties, so what one step sets carries over
 * to the next.
 */
#include "PlumoGroomingTool/authoring/GroomScript.h"

#include "PlumoGroomingTool/authoring/FurCreator.h"
#include "PlumoGroomingTool/authoring/FurCreatorExtensions.h"
#include "PlumoGroomingTool/authoring/PaintType.h"
#include "engine/assets/JsonLimits.h"
#include "engine/storage/AtomicFile.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

namespace PlumoGroomingTool {
namespace {

// Names must match `PAINT_TYPE_NAMES` exactly, and the index found is the `PaintType` value:
// "HEIGHT" and 1 both give 1, while "height", 1.0, -1 and 16 give nothing.
std::optional<int> brushKind(const nlohmann::json& value) {
    if (value.is_string()) {
        for (int i = 0; i < PAINT_TYPE_COUNT; ++i) {
            if (value.get<std::string>() == PAINT_TYPE_NAMES[static_cast<std::size_t>(i)]) {
                return i;
            }
        }
    } else if (value.is_number_integer() && value.get<int>() >= 0 && value.get<int>() < PAINT_TYPE_COUNT) {
        return value.get<int>();
    }
    return std::nullopt;
}

// Integers and fractions both pass, so [0, 1, 2.5] is accepted; the length is checked before the
// elements are read.
glm::vec3 vec3(const nlohmann::json& value) {
    if (!value.is_array() || value.size() != 3 || !value[0].is_number() || !value[1].is_number() ||
        !value[2].is_number()) {
        throw std::runtime_error("a position is not a list of three numbers");
    }
    return {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
}

// Only a missing key yields `fallback`. A key that is present with null or a string such as "0.2"
// throws instead.
float number(const nlohmann::json& step, const char* key, float fallback) {
    if (!step.contains(key)) {
        return fallback;
    }
    if (!step[key].is_number()) {
        throw std::runtime_error(std::string("\"") + key + "\" is not a number");
    }
    return step[key].get<float>();
}

/// Sets the active layer's strand ranges from a "layer" record. Throws with a message for a malformed one.
void setLayerRanges(FurCreator& creator, const nlohmann::json& ranges) {
    // Null when the container has no layers, which is refused below with the same message as a
    // malformed record. The call also clamps `activeLayerIndex`, so the index passed on at the end
    // belongs to this layer.
    const auto layer = creator.groomContainer->getActiveLayer();
    if (!ranges.is_object() || !layer) {
        throw std::runtime_error("\"layer\" is not a record of strand ranges");
    }
    for (const auto& [key, value] : ranges.items()) {
        float* target = key == "minHeight"   ? &layer->minHeight
                        : key == "maxHeight" ? &layer->maxHeight
                        : key == "minWidth"  ? &layer->minWidth
                        : key == "maxWidth"  ? &layer->maxWidth
                                             : nullptr;
        if (target == nullptr) {
            throw std::runtime_error("\"layer\" has the unknown range \"" + key + "\"");
        }
        // The value is tested as a double before it is narrowed; the 1e30 limit keeps it within
        // what a float can hold.
        if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0.0 ||
            value.get<double>() > 1e30) {
            throw std::runtime_error("\"" + key + "\" is not a finite number of 0 or more");
        }
        *target = value.get<float>();
    }
    // Called once, after all ranges in the record are stored.
    creator.UpdateRuntimeLayerEdit(creator.groomContainer->activeLayerIndex);
}

/// Applies one step. Throws with a message for a malformed step.
void applyStep(FurCreator& creator, const std::function<void()>& runFrame, const nlohmann::json& step) {
    PainterProperties& brush = *creator.painterProperties;
    UndoRecorder& undo = creator.undoRecorder;
    if (!step.is_object()) {
        throw std::runtime_error("an entry is not an object");
    }
    if (step.contains("undo") || step.contains("redo")) {
        const bool isUndo = step.contains("undo");
        if (isUndo) {
            undo.snapshotForRedo(creator.groomContainer.get());
        }
        // With `undoIndex` 3, undo aims at entry 2 and redo at entry 4. When no such entry exists
        // the index stays put, no frame runs and the step still counts as done.
        const int target = undo.undoIndex + (isUndo ? -1 : 1);
        if (undo.undoEntries.contains(target)) {
            undo.undoIndex = target;
            creator.pushUndo();
            runFrame();
            runFrame();
        }
        return;
    }
    // Handled ahead of the brush code, so brush keys in the same record are ignored and no undo
    // entry is appended.
    if (step.contains("layer")) {
        setLayerRanges(creator, step["layer"]);
        runFrame();
        return;
    }
    // Without "brush" the kind in use stays selected.
    const auto kind = brushKind(step.value("brush", nlohmann::json(brush.type)));
    if (!kind) {
        throw std::runtime_error("unknown brush " + step.value("brush", nlohmann::json()).dump());
    }
    brush.type = *kind;
    // The current setting is the fallback: after a step with radius 0.2, a step without "radius"
    // paints at 0.2 too.
    brush.brushSize = number(step, "radius", brush.brushSize);
    brush.brushOpacity = number(step, "strength", brush.brushOpacity);
    brush.brushFalloff = number(step, "falloff", brush.brushFalloff);
    brush.painterMagnitudeIntensity = number(step, "intensity", brush.painterMagnitudeIntensity);
    // The same key feeds both targets because the clumping mask brush reads its own intensity
    // field.
    brush.clumpMaskIntensity = number(step, "intensity", brush.clumpMaskIntensity);
    // Unlike the values above, this is set anew by every stroke or flood, so a normal given in one
    // step does not restrict the next.
    brush.isNormalIgnored = !step.contains("normal");
    if (step.contains("color")) {
        const glm::vec3 c = vec3(step["color"]);
        brush.overrideColor = {c, 1.0f};
    }
    // Each stroke or flood is one undo step.
    FurCreatorExtensions::finalizeGroom(creator, runFrame);
    // Must come after finalizing and before painting, so that the entry is taken from the groom as
    // it stood before this step.
    undo.appendUndo(creator.groomContainer.get());
    // A flood returns here, so any "points" in the same step are not read.
    if (step.value("flood", false)) {
        creator.flood();
        return;
    }
    if (!step.contains("points") || !step["points"].is_array() || step["points"].empty()) {
        throw std::runtime_error("a stroke has no points");
    }
    const nlohmann::json& points = step["points"];
    MeshProperties hit;
    hit.sourceNormal = step.contains("normal") ? vec3(step["normal"]) : glm::vec3(0.0f);
    const glm::vec3 start = vec3(points[0]);
    // The first dab has equal previous and current positions, hence no movement. For points A, B,
    // C the pairs are A-A, A-B and B-C, while `start` stays A throughout.
    glm::vec3 previous = start;
    for (const auto& point : points) {
        hit.sourceVertex = vec3(point);
        creator.paintGroom(*kind, hit, previous, start, *kind == static_cast<int>(PaintType::SMOOTH));
        previous = hit.sourceVertex;
    }
}

} // namespace

engine::Result<GroomScript> GroomScript::parse(std::string_view text) {
    // Runs before the parser, so excessive nesting is refused before any tree is built.
    if (const engine::Status depth = engine::JsonLimits{MAX_DEPTH}.check(text); !depth) {
        return engine::Result<GroomScript>::failure(depth.kind(), depth.error());
    }
    // With exceptions turned off, bad syntax comes back as a discarded value.
    const nlohmann::json steps = nlohmann::json::parse(text, nullptr, false);
    if (steps.is_discarded()) {
        return engine::Result<GroomScript>::failure(engine::StorageError::Unreadable, "it is not JSON");
    }
    if (!steps.is_array()) {
        return engine::Result<GroomScript>::failure(engine::StorageError::Unreadable,
                                                    "it is not a list of strokes");
    }
    GroomScript script;
    // The script owns a copy of the text, so the caller's buffer may go away afterwards. An empty
    // list is valid and has size 0.
    script.text_ = std::string(text);
    script.steps_ = steps.size();
    return script;
}

engine::Result<GroomScript> GroomScript::load(const std::filesystem::path& file) {
    const auto bytes = engine::AtomicFile::read(file, MAX_FILE_BYTES);
    if (!bytes) {
        return engine::Result<GroomScript>::failure(bytes.kind(), bytes.error());
    }
    return parse({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
}

engine::Status GroomScript::apply(FurCreator& furCreator, const std::function<void()>& runFrame) const {
    const nlohmann::json steps = nlohmann::json::parse(text_);
    // Declared outside the `try` so the handler can still tell which step threw; index 2 is
    // reported as "step 3".
    std::size_t index = 0;
    try {
        for (; index < steps.size(); ++index) {
            applyStep(furCreator, runFrame, steps[index]);
        }
    } catch (const std::exception& error) {
        return engine::Status::failure(engine::StorageError::Unreadable,
                                       "step " + std::to_string(index + 1) + ": " + error.what());
    }
    return {};
}

} // namespace PlumoGroomingTool
