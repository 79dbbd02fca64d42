/*
 * Turns a pet's groom script and model into a saved fur file by running the authoring component in
 * a headless application. Every layer is placed first, then the brush strokes of each layer are
 * replayed, and finally the groom is finalized, given fixed ids and saved. Placement goes on over
 * several frames and its end is seen only as a message in the log, so the code runs frames and
 * counts those messages before it goes on. Errors in the script's content are thrown by the
 * helpers and turned into a failed status in one place.
 */
#include "content/fur/PetGroom.h"

#include "PlumoGroomingTool/authoring/FurCreator.h"
#include "PlumoGroomingTool/authoring/FurCreatorExtensions.h"
#include "PlumoGroomingTool/authoring/GroomScript.h"
#include "PlumoGroomingTool/authoring/PainterUtils.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "content/pets/PetGeometry.h"
#include "engine/assets/GltfLoader.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture2D.h"
#include "engine/storage/AtomicFile.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace content {
namespace {

using namespace PlumoGroomingTool;

/// Game seconds per frame: the placement waits in game time, so big steps finish it in few frames.
constexpr float kFrameStep = 0.05f;
/// Frames after which a placement that never finished is reported.
constexpr int kPlacementFrameLimit = 2000;
/// Texels along each side of a layer's placement mask.
constexpr int kMaskSize = 256;
// Must match the start of the message logged when a placement ends; with any other wording each
// wait would run to its frame limit and fail.
constexpr std::string_view kPlaced = "Completed calculating strands/cards. Final count: ";

// The match is exact, upper and lower case included. An unknown name throws instead of being
// skipped, so a misspelt surface stops the groom rather than leaving a bald patch.
PetSurface surfaceNamed(const std::string& name) {
    static constexpr std::array<std::pair<std::string_view, PetSurface>, 9> kSurfaces = {{
        {"Coat", PetSurface::Coat},
        {"Face", PetSurface::Face},
        {"Belly", PetSurface::Belly},
        {"Marking", PetSurface::Marking},
        {"Eye", PetSurface::Eye},
        {"Nose", PetSurface::Nose},
        {"Mouth", PetSurface::Mouth},
        {"Skin", PetSurface::Skin},
        {"Tusk", PetSurface::Tusk},
    }};
    for (const auto& [text, surface] : kSurfaces) {
        if (text == name) {
            return surface;
        }
    }
    throw std::runtime_error("unknown surface \"" + name + "\"");
}

/// A placement mask over the texture atlas: red where a body piece with one of `surfaces` lies.
std::shared_ptr<engine::Texture2D> maskOf(const PetBlueprint& blueprint, const nlohmann::json& surfaces) {
    std::vector<PetSurface> allowed;
    for (const auto& name : surfaces) {
        allowed.push_back(surfaceNamed(name.get<std::string>()));
    }
    // Starts out black, so texels outside the allowed pieces, or on no piece at all, stay at zero
    // red.
    std::vector<glm::vec4> pixels(static_cast<std::size_t>(kMaskSize * kMaskSize), glm::vec4(0, 0, 0, 1));
    for (int y = 0; y < kMaskSize; ++y) {
        for (int x = 0; x < kMaskSize; ++x) {
            // Samples at the texel's centre: column 0 gives u = 0.5 / 256, about 0.002, and column
            // 255 about 0.998, so no sample falls on the atlas border.
            const glm::vec2 uv((static_cast<float>(x) + 0.5f) / kMaskSize,
                               (static_cast<float>(y) + 0.5f) / kMaskSize);
            const int part = PetGeometry::partAt(blueprint, uv);
            // A negative part means that no piece covers this point; it has to be ruled out before
            // it is used as an index.
            if (part >= 0 &&
                std::find(allowed.begin(), allowed.end(),
                          blueprint.parts[static_cast<std::size_t>(part)].surface) != allowed.end()) {
                pixels[static_cast<std::size_t>(y * kMaskSize + x)].r = 1.0f;
            }
        }
    }
    auto mask = std::make_shared<engine::Texture2D>(kMaskSize, kMaskSize);
    mask->setPixels(pixels);
    return mask;
}

// Only a missing key gives the fallback. A value of the wrong type throws and ends up as a failed
// status.
float number(const nlohmann::json& layer, const char* key, float fallback) {
    return layer.contains(key) ? layer.at(key).get<float>() : fallback;
}

/// The groom of one layer before placement: its spacing, mask and clump levels.
void prepare(GroomLayer& layer, const PetBlueprint& blueprint, const nlohmann::json& look) {
    // `spacing` and `surfaces` are required, as `at` throws without them. The other keys are
    // optional, and the sizes and random amounts keep the layer's own values when left out.
    layer.distanceBetweenStrands = look.at("spacing").get<float>();
    layer.maskTexture = maskOf(blueprint, look.at("surfaces"));
    // One clump level is added for each spacing, in script order; `back` is the level just added.
    for (const auto& spacing : look.value("clumps", nlohmann::json::array())) {
        layer.addClumpModifier();
        layer.clumpModifiers.back()->clumpsSpacing = spacing.get<float>();
    }
    layer.minHeight = number(look, "minHeight", layer.minHeight);
    layer.maxHeight = number(look, "maxHeight", layer.maxHeight);
    layer.minWidth = number(look, "minWidth", layer.minWidth);
    layer.maxWidth = number(look, "maxWidth", layer.maxWidth);
    layer.randomRotation = number(look, "randomRotation", layer.randomRotation);
    layer.randomHeight = number(look, "randomHeight", layer.randomHeight);
}

/// Runs frames until `count` placements have finished; false when they never do.
bool waitForPlacements(engine::Application& app, const engine::LogCapture& log, int count) {
    // `count` is the total since the log capture began, not the number of new placements. The log
    // is checked before a frame is run, so a placement that is already done costs none. The limit
    // of 2000 frames at 0.05 s comes to 100 game seconds.
    for (int frame = 0; frame < kPlacementFrameLimit; ++frame) {
        const auto placed = std::count_if(log.entries().begin(), log.entries().end(),
                                          [](const auto& entry) { return entry.text.starts_with(kPlaced); });
        if (placed >= count) {
            return true;
        }
        app.runFrames(1);
    }
    return false;
}

engine::Status failure(const std::string& message) {
    return engine::Status::failure(engine::StorageError::Unreadable, message);
}

} // namespace

std::filesystem::path PetGroom::scriptFile(const PetBlueprint& blueprint) {
    return std::filesystem::path(PLUMO_PET_SCRIPTS_DIR) / (blueprint.name + ".strokes.json");
}

engine::Status PetGroom::author(const PetBlueprint& blueprint, const std::filesystem::path& model,
                                const std::filesystem::path& fur) {
    const std::filesystem::path scriptPath = scriptFile(blueprint);
    const auto text = engine::AtomicFile::read(scriptPath);
    if (!text.ok()) {
        return engine::Status::failure(text.kind(), text.error());
    }
    // With exceptions switched off, broken JSON comes back as a discarded value, which the check
    // below reports along with a missing or empty layer list.
    const nlohmann::json script =
        nlohmann::json::parse(text.value().begin(), text.value().end(), nullptr, false);
    if (script.is_discarded() || !script.is_object() || !script.contains("layers") ||
        !script["layers"].is_array() || script["layers"].empty()) {
        return failure(
            fmt::format("the groom script {} is not an object with a list of layers", scriptPath.string()));
    }
    const nlohmann::json& looks = script["layers"];

    engine::Application app({.headless = true, .fixedFrameStep = kFrameStep});
    // Has to exist before the first placement starts, since the wait counts only messages captured
    // here.
    engine::LogCapture log;
    auto loaded = engine::GltfLoader::load(model);
    if (!loaded.ok()) {
        return engine::Status::failure(loaded.kind(), loaded.error());
    }
    engine::GameObject* body = PainterUtils::findMeshObject(loaded->instantiate());
    if (body == nullptr) {
        return failure(fmt::format("{} has no mesh to put fur on", model.string()));
    }
    engine::GameObject& eye = engine::GameObject::create("Main Camera");
    eye.setTag("MainCamera");
    eye.transform().setPosition({0.0f, 0.0f, 10.0f});
    eye.transform().lookAt(glm::vec3(0.0f));
    eye.addComponent<engine::Camera>();

    try {
        auto groom = std::make_shared<GroomContainer>();
        // The body stays off while its components are added and the first layer is prepared.
        // Switching it on is what starts that layer's placement, so the container, mask, spacing
        // and seed must be in place by then.
        body->setActive(false);
        auto& renderer = body->addComponent<FurRenderer>();
        renderer.furContainer = std::make_shared<FurContainer>();
        auto& creator = body->addComponent<FurCreator>();
        creator.groomContainer = groom;
        // The first layer is placed as the authoring component starts, every further one when it is added.
        for (std::size_t l = 0; l < looks.size(); ++l) {
            const nlohmann::json& look = looks[l];
            // The first pass uses the layer that the new groom container already has. For later
            // ones, `prepare` relies on the added layer having become the active one.
            if (l > 0) {
                groom->addNewLayer();
            }
            prepare(*groom->getActiveLayer(), blueprint, look);
            creator.placementSeed = number(look, "seed", 0.0f);
            if (l == 0) {
                body->setActive(true);
            } else {
                creator.addStrands();
            }
            // Layers are placed one at a time: layer 0 waits for one message in total, layer 1 for
            // two. Without the wait, the next layer would be set up while this one was still being
            // placed.
            if (!waitForPlacements(app, log, static_cast<int>(l) + 1)) {
                return failure(fmt::format("the placement of layer {} did not finish", l));
            }
            // Fur layers and script layers are paired by index, so both lists must keep the same
            // order.
            HairStrandLayer& furLayer = *renderer.furContainer->layerStrandsList[l];
            furLayer.layerName = look.value("name", "");
            furLayer.cardMeshProperties.cardSubdivisionsY = look.value("rows", 3);
        }
        const auto runFrame = [&app] { app.runFrames(1); };
        // A second pass, so that strokes run only once all layers have their strands. The active
        // layer is chosen before its strokes are applied through `creator`.
        for (std::size_t l = 0; l < looks.size(); ++l) {
            creator.setActiveLayerIndex(static_cast<int>(l));
            creator.UpdateRuntimeLayerEdit(static_cast<int>(l));
            // The strokes are written back to text because the parser takes text; a layer without
            // any gives an empty list.
            const auto strokes =
                GroomScript::parse(looks[l].value("strokes", nlohmann::json::array()).dump());
            if (const engine::Status applied = strokes->apply(creator, runFrame); !applied) {
                return failure(fmt::format("the strokes of layer {} in {}: {}", l, scriptPath.string(),
                                           applied.error()));
            }
        }
        FurCreatorExtensions::finalizeGroom(creator, runFrame);
        // Identities from the pet, so the same inputs give the same files.
        renderer.furContainer->id = static_cast<std::int32_t>(blueprint.seed);
        for (std::size_t l = 0; l < groom->layers.size(); ++l) {
            GroomLayer& layer = *groom->layers[l];
            // For a pet named "Cat", layer 1 gets "Cat-1" and its first clump level
            // "Cat-1-clumps-0". This has to come before the save, which would otherwise write the
            // earlier ids.
            layer.id = fmt::format("{}-{}", blueprint.name, l);
            for (std::size_t c = 0; c < layer.clumpModifiers.size(); ++c) {
                layer.clumpModifiers[c]->id = fmt::format("{}-{}-clumps-{}", blueprint.name, l, c);
            }
        }
        return FurCreatorExtensions::saveFurContainer(creator, fur);
    } catch (const nlohmann::json::exception& error) {
        // JSON errors need a handler of their own, because the library's exception type derives
        // from `std::exception` and not from `std::runtime_error`. Exceptions of other types pass
        // on to the caller.
        return failure(fmt::format("the groom script {}: {}", scriptPath.string(), error.what()));
    } catch (const std::runtime_error& error) {
        return failure(fmt::format("the groom script {}: {}", scriptPath.string(), error.what()));
    }
}

} // namespace content
