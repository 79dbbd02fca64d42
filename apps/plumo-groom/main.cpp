// plumo-groom: places fur on a glTF model, grooms it from a stroke script or in the groom editor, and
// reports on fur assets.
#include "FurExport.h"
#include "GroomEditor.h"
#include "PlumoGroomingTool/authoring/AddStrandsSequence.h"
#include "PlumoGroomingTool/authoring/FurCreator.h"
#include "PlumoGroomingTool/authoring/FurCreatorExtensions.h"
#include "PlumoGroomingTool/authoring/GroomScript.h"
#include "PlumoGroomingTool/authoring/PainterUtils.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "apps/CommandLine.h"
#include "engine/assets/GltfLoader.h"
#include "engine/assets/ImageLoader.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>

namespace {

using namespace PlumoGroomingTool;

constexpr int kFileError = 1;
/// Game seconds per frame: placement waits in game time, so big steps finish it in few frames.
constexpr float kFrameStep = 0.05f;
/// Frames after which a placement that never finished is reported.
constexpr int kPlacementFrameLimit = 20000;

/// A loaded model with fur tools on its first mesh object.
struct Session {
    FurCreator* creator = nullptr;
    engine::LogCapture log;
};

/// Loads `model`, puts a fur renderer with `fur` and an authoring component with `groom` on its first mesh
/// object and adds a camera. Null, after a message, when the model has no mesh or cannot be read.
FurCreator* setUp(const std::string& model, std::shared_ptr<FurContainer> fur,
                  std::shared_ptr<GroomContainer> groom) {
    auto loaded = engine::GltfLoader::load(model);
    if (!loaded) {
        std::cerr << "error: cannot load " << model << ": " << loaded.error() << "\n";
        return nullptr;
    }
    engine::GameObject& root = loaded->instantiate();
    engine::GameObject* object = PainterUtils::findMeshObject(root);
    if (object == nullptr) {
        std::cerr << "error: " << model << " has no mesh to put fur on\n";
        return nullptr;
    }
    engine::GameObject& eye = engine::GameObject::create("Main Camera");
    eye.setTag("MainCamera");
    eye.transform().setPosition({0.0f, 0.0f, 10.0f});
    eye.transform().lookAt(glm::vec3(0.0f));
    eye.addComponent<engine::Camera>();

    object->setActive(false);
    auto& renderer = object->addComponent<FurRenderer>();
    renderer.furContainer = std::move(fur);
    auto& creator = object->addComponent<FurCreator>();
    creator.groomContainer = std::move(groom);
    if (const auto brush = creator.groomContainer->painterProperties()) {
        creator.painterProperties = brush;
    }
    object->setActive(true);
    return &creator;
}

void drawProgress(float share) {
    constexpr int kWidth = 40;
    const int filled = static_cast<int>(share * kWidth);
    std::cerr << "\rplacing [" << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << "] "
              << static_cast<int>(share * 100.0f) << "%" << std::flush;
}

bool placed(const engine::LogCapture& log) {
    for (const auto& entry : log.entries()) {
        if (entry.text.rfind("Completed calculating strands/cards. Final count: ", 0) == 0) {
            return true;
        }
    }
    return false;
}

engine::Status save(engine::Application& app, FurCreator& creator, const std::string& furPath) {
    FurCreatorExtensions::finalizeGroom(creator, [&app] { app.runFrames(1); });
    return FurCreatorExtensions::saveFurContainer(creator, furPath);
}

int place(const std::string& model, const std::string& output, float spacing, const std::string& maskPath,
          int clumps, int seed) {
    std::shared_ptr<engine::Texture2D> mask;
    if (!maskPath.empty()) {
        auto loaded = engine::ImageLoader::loadPng(maskPath);
        if (!loaded) {
            std::cerr << "error: cannot load the mask " << maskPath << ": " << loaded.error() << "\n";
            return kFileError;
        }
        mask = loaded.value();
    }
    engine::Application app({.headless = true, .fixedFrameStep = kFrameStep});
    engine::LogCapture log;
    auto groom = std::make_shared<GroomContainer>();
    const auto layer = groom->getActiveLayer();
    layer->distanceBetweenStrands = spacing;
    layer->maskTexture = mask;
    for (int i = 0; i < clumps; ++i) {
        layer->addClumpModifier();
    }
    FurCreator* creator = setUp(model, std::make_shared<FurContainer>(), groom);
    if (creator == nullptr) {
        return kFileError;
    }
    creator->placementSeed = static_cast<float>(seed);
    for (int frame = 0; frame < kPlacementFrameLimit && !placed(log); ++frame) {
        app.runFrames(1);
        if (creator->addStrandsSequence && creator->addStrandsSequence->pointsOnMeshJob) {
            const auto& job = *creator->addStrandsSequence->pointsOnMeshJob;
            drawProgress(job.isCompleted ? 1.0f : job.progress.load());
        }
    }
    std::cerr << "\n";
    if (!placed(log)) {
        std::cerr << "error: the placement did not finish\n";
        return kFileError;
    }
    if (const engine::Status status = save(app, *creator, output); !status) {
        std::cerr << "error: " << status.error() << "\n";
        return kFileError;
    }
    const auto& fur = *creator->getFurRenderer()->furContainer;
    std::cout << fmt::format("placed {} strands; wrote {} and {}\n", fur.getLayerStrandsCount(0), output,
                             FurCreatorExtensions::groomPathFor(output).string());
    return 0;
}

/// Loads the fur asset at `path` and the groom asset beside it; a message and false when either fails.
bool loadAssets(const std::string& path, FurContainer& fur, GroomContainer& groom) {
    if (const engine::Status status = fur.loadFromFile(path); !status) {
        std::cerr << "error: " << status.error() << "\n";
        return false;
    }
    if (const engine::Status status = groom.loadFromFile(FurCreatorExtensions::groomPathFor(path), fur);
        !status) {
        std::cerr << "error: " << status.error() << "\n";
        return false;
    }
    return true;
}

int groom(const std::string& model, const std::string& furPath, const std::string& script,
          std::string output) {
    std::ifstream in(script);
    std::ostringstream text;
    text << in.rdbuf();
    const auto steps =
        in ? GroomScript::parse(text.str())
           : engine::Result<GroomScript>::failure(engine::StorageError::Missing, "it cannot be opened");
    if (!steps) {
        std::cerr << "error: cannot read the stroke script " << script << ": " << steps.error() << "\n";
        return kFileError;
    }
    engine::Application app({.headless = true, .fixedFrameStep = kFrameStep});
    auto fur = std::make_shared<FurContainer>();
    auto groomAsset = std::make_shared<GroomContainer>();
    if (!loadAssets(furPath, *fur, *groomAsset)) {
        return kFileError;
    }
    FurCreator* creator = setUp(model, fur, groomAsset);
    if (creator == nullptr) {
        return kFileError;
    }
    app.runFrames(3);
    if (const engine::Status applied = steps->apply(*creator, [&app] { app.runFrames(1); }); !applied) {
        std::cerr << "error: bad stroke script " << script << ": " << applied.error() << "\n";
        return kFileError;
    }
    app.runFrames(1);
    if (output.empty()) {
        output = furPath;
    }
    if (const engine::Status status = save(app, *creator, output); !status) {
        std::cerr << "error: " << status.error() << "\n";
        return kFileError;
    }
    std::cout << fmt::format("applied {} steps; wrote {}\n", steps->size(), output);
    return 0;
}

/// The bounds of the strand roots of `layer` on `mesh` (its object space): "min .. max", or "-" for none.
std::string rootBounds(const HairStrandLayer& layer, const engine::Mesh& mesh) {
    glm::vec3 low(std::numeric_limits<float>::max());
    glm::vec3 high(std::numeric_limits<float>::lowest());
    const auto& vertices = mesh.vertices();
    bool any = false;
    for (const HairStrand& strand : *layer.layerHairStrands.get()) {
        glm::vec3 root(0.0f);
        bool inside = true;
        for (int corner = 0; corner < 3; ++corner) {
            const auto index = static_cast<std::size_t>(strand.triangles[corner]);
            inside = inside && index < vertices.size();
            root += inside ? vertices[index] * strand.barycentricCoordinates[corner] : glm::vec3(0.0f);
        }
        if (inside) {
            low = glm::min(low, root);
            high = glm::max(high, root);
            any = true;
        }
    }
    return any ? fmt::format("({:.3f}, {:.3f}, {:.3f}) .. ({:.3f}, {:.3f}, {:.3f})", low.x, low.y, low.z,
                             high.x, high.y, high.z)
               : "-";
}

int info(const std::string& furPath, const std::string& model) {
    FurContainer fur;
    GroomContainer groom;
    if (!loadAssets(furPath, fur, groom)) {
        return kFileError;
    }
    std::shared_ptr<engine::Mesh> mesh;
    std::optional<engine::Application> app;
    if (!model.empty()) {
        app.emplace(engine::ApplicationConfig{.headless = true});
        auto loaded = engine::GltfLoader::load(model);
        if (!loaded) {
            std::cerr << "error: cannot load " << model << ": " << loaded.error() << "\n";
            return kFileError;
        }
        mesh = PainterUtils::getMeshWithoutTransform(PainterUtils::findMeshObject(loaded->instantiate()));
    }
    std::cout << fmt::format("{}: {} layer(s)\n", furPath, fur.layerStrandsList.size());
    for (std::size_t i = 0; i < fur.layerStrandsList.size(); ++i) {
        const HairStrandLayer& layer = *fur.layerStrandsList[i];
        const auto strands = layer.layerHairStrands.get();
        glm::vec2 length(1e30f, -1e30f);
        std::size_t erased = 0;
        for (const auto& g : *groom.layers[i]->strandsGroomOneToOne.get()) {
            length = {std::min(length.x, g.scale.y), std::max(length.y, g.scale.y)};
            erased += g.isErased >= 0.5f ? 1 : 0;
        }
        std::cout << fmt::format(
            "  layer {}: {} strands ({} erased), groom length {:.3f} .. {:.3f}, spacing {}\n", i,
            strands->size(), erased, strands->empty() ? 0.0f : length.x, strands->empty() ? 0.0f : length.y,
            groom.layers[i]->distanceBetweenStrands);
        if (mesh) {
            std::cout << fmt::format("    root bounds {}\n", rootBounds(layer, *mesh));
        }
        for (std::size_t c = 0; c < layer.clumpsModifiers.size(); ++c) {
            std::cout << fmt::format("    clump level {}: {} guides\n", c,
                                     layer.clumpsModifiers[c]->clumps.size());
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"plumo-groom: places and grooms fur on glTF models."};
    plumo::apps::addVersionFlag(cli, "plumo-groom");
    cli.require_subcommand(1);

    std::string model;
    std::string output;
    float spacing = 0.0007f;
    std::string mask;
    int clumps = 0;
    int seed = 0;
    CLI::App* placeCommand =
        cli.add_subcommand("place", "Scatter strands over a model: writes NAME.fur and NAME.groom");
    placeCommand->add_option("model", model, "The .gltf or .glb model")->required();
    placeCommand->add_option("-o,--output", output, "The fur asset to write (NAME.fur)")->required();
    placeCommand->add_option("--spacing", spacing, "Authored strand spacing")
        ->check(CLI::Range(1e-5f, 10.0f));
    placeCommand->add_option("--mask", mask, "PNG whose red channel allows strands (128 or more)");
    placeCommand->add_option("--clumps", clumps, "Clump levels to place")->check(CLI::Range(0, 8));
    placeCommand->add_option("--seed", seed, "Another scatter of the same spacing (0: the standard one)")
        ->check(CLI::Range(0, 1000000));

    std::string fur;
    std::string script;
    CLI::App* groomCommand = cli.add_subcommand("groom", "Apply a JSON list of brush strokes and floods");
    groomCommand->add_option("model", model, "The .gltf or .glb model the fur was placed on")->required();
    groomCommand->add_option("fur", fur, "The fur asset (its .groom beside it)")->required();
    groomCommand->add_option("strokes", script, "JSON list of strokes, floods, undo and redo steps")
        ->required();
    groomCommand->add_option("-o,--output", output, "Write here instead of over the fur asset");

    GroomEditor::Options editor;
    CLI::App* editCommand = cli.add_subcommand("edit", "Open the groom editor on a model");
    editCommand->add_option("model", editor.model, "The .gltf or .glb model")->required();
    editCommand->add_option("fur", editor.fur, "The fur asset to edit or create (default: MODEL.fur)");
    editCommand->add_flag("--headless", editor.headless,
                          "Render offscreen (chosen by itself without a display)");
    editCommand->add_option("--replay", editor.replay, "JSON list of timed input events to play");
    editCommand->add_option("--frames", editor.frames, "Frames before quitting (headless default: 600)")
        ->check(CLI::Range(1, 100000000));
    plumo::apps::addComputeOption(*editCommand);

    CLI::App* exportCommand =
        cli.add_subcommand("export", "Write the fur as a glTF mesh skinned to the model's skeleton");
    exportCommand->add_option("model", model, "The .gltf or .glb model the fur was placed on")->required();
    exportCommand->add_option("fur", fur, "The fur asset")->required();
    exportCommand->add_option("-o,--output", output, "The .gltf or .glb file to write")->required();

    CLI::App* infoCommand =
        cli.add_subcommand("info", "Print the layers, strand and clump counts of a fur asset");
    infoCommand->add_option("fur", fur, "The fur asset (its .groom beside it)")->required();
    infoCommand->add_option("model", model, "The model it was placed on: also print the bounds of the roots");

    if (const auto status = plumo::apps::parseCommandLine(cli, argc, argv)) {
        return *status;
    }
    if (placeCommand->parsed()) {
        return place(model, output, spacing, mask, clumps, seed);
    }
    if (editCommand->parsed()) {
        if (editor.fur.empty()) {
            editor.fur = std::filesystem::path(editor.model).replace_extension(".fur");
        }
        return GroomEditor::run(editor);
    }
    if (exportCommand->parsed()) {
        return FurExport::run(model, fur, output);
    }
    if (groomCommand->parsed()) {
        return groom(model, fur, script, output);
    }
    return info(fur, model);
}
