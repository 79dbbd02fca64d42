// plumo-groom: places fur on a glTF model, grooms it from a stroke script or in the groom editor, and
// reports on fur assets.
#include "FurExport.h"
#include "GroomEditor.h"
#include "PlumoGroomingTool/authoring/AddStrandsSequence.h"
#include "PlumoGroomingTool/authoring/FurCreator.h"
#include "PlumoGroomingTool/authoring/FurCreatorExtensions.h"
#include "PlumoGroomingTool/authoring/GroomScript.h"
#include "PlumoGroomingTool/authoring/PainterUtils.h"
#include "PlumoGroomingTool/authoring/PlacementDefaults.h"
#include "PlumoGroomingTool/runtime/AssetBinding.h"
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
#include <chrono>
#include <fmt/format.h>
#include <iostream>
#include <limits>
#include <optional>
#include <unistd.h>

namespace {

using namespace PlumoGroomingTool;

using plumo::apps::printError;

// Runs the subcommands place, groom, edit, export and info, and returns the process exit status.
// main parses the command line into plain variables and hands them to one function. place and
// groom share a route: check the output paths, start a headless application, let setUp attach the
// renderer and the FurCreator to the model, run frames until the work is done, then save through
// the same helper. Waiting is done by running frames, not by sleeping. info only reads assets,
// while edit and export pass on to GroomEditor and FurExport. Failures found here print a message
// and return kFileError.
constexpr int kFileError = 1;
/// Game seconds per frame: placement waits in game time, so big steps finish it in few frames.
constexpr float kFrameStep = 0.05f;
/// Wall-clock seconds after which a placement that has not finished is given up.
constexpr double kPlacementTimeLimit = 600.0;
/// Most strands a placement may aim for: beyond it the fur is too heavy to draw or store (about 4 kB of
/// memory a strand to place or to draw).
constexpr float kMostStrands = 500'000.0f;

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
        printError(fmt::format("cannot load {}: {}", model, loaded.error()));
        return nullptr;
    }
    engine::GameObject& root = loaded->instantiate();
    engine::GameObject* object = PainterUtils::findMeshObject(root);
    if (object == nullptr) {
        printError(model + " has no mesh to put fur on");
        return nullptr;
    }
    // Compares the fur with the mesh before any component is added, and before `fur` is moved from
    // below. When no mesh comes back the comparison is skipped.
    if (const auto mesh = PainterUtils::getMeshWithoutTransform(object)) {
        if (const std::string fault = AssetBinding::furFault(*fur, *mesh); !fault.empty()) {
            printError(fmt::format("the fur does not belong to {}: {}", model, fault));
            return nullptr;
        }
    }
    // The camera sits at a fixed place, 10 units along z and facing the origin, whatever the size
    // of the model.
    engine::GameObject& eye = engine::GameObject::create("Main Camera");
    eye.setTag("MainCamera");
    eye.transform().setPosition({0.0f, 0.0f, 10.0f});
    eye.transform().lookAt(glm::vec3(0.0f));
    eye.addComponent<engine::Camera>();

    // The object stays inactive until both containers and the brush are assigned, so activation
    // finds components that are already filled in. Assign new fields between the two setActive
    // calls.
    object->setActive(false);
    auto& renderer = object->addComponent<FurRenderer>();
    renderer.furContainer = std::move(fur);
    auto& creator = object->addComponent<FurCreator>();
    creator.groomContainer = std::move(groom);
    // `groom` has been moved from by now, so the brush is read through the creator. A groom
    // without painter properties leaves the creator's own in place.
    if (const auto brush = creator.groomContainer->painterProperties()) {
        creator.painterProperties = brush;
    }
    object->setActive(true);
    // The pointer does not own the component; callers use it while the scene exists and do not
    // delete it.
    return &creator;
}

/// Placement progress on stderr: a bar redrawn in place on a terminal, else a plain line per 10 %.
class Progress {
public:
    Progress() : terminal_(isatty(STDERR_FILENO) == 1) {}
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    ~Progress() {
        // Ends a bar left part-way, so that later output starts on its own line. At 100 show() has
        // already written the newline, and at -1 nothing was drawn.
        if (terminal_ && shown_ >= 0 && shown_ < 100) {
            std::cerr << "\n";
        }
    }

    void show(float share) {
        // The cast truncates, so 0.999 gives 99 and only a full share reaches 100.
        const int percent = static_cast<int>(std::clamp(share, 0.0f, 1.0f) * 100.0f);
        // On a terminal any change of percent redraws. Elsewhere a line appears only when a new
        // ten is entered: after 37, 39 is skipped (3 <= 3) and 40 is printed. The `shown_ >= 0`
        // test is needed because -1 / 10 is 0 in integer division, which would swallow the first
        // line.
        if (terminal_ ? percent == shown_ : percent / 10 <= shown_ / 10 && shown_ >= 0) {
            return;
        }
        shown_ = percent;
        if (!terminal_) {
            // Integer division rounds down to the ten, so a jump from 18 to 47 prints 40%.
            std::cerr << "placing: " << percent / 10 * 10 << "%\n";
            return;
        }
        constexpr int kWidth = 40;
        // At 37 percent this gives 14 marks and 26 blanks. The bar keeps its 40 columns, so the
        // carriage return lets each redraw cover the last one.
        const int filled = percent * kWidth / 100;
        std::cerr << "\rplacing [" << std::string(static_cast<std::size_t>(filled), '#')
                  << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << "] " << percent << "%"
                  << (percent == 100 ? "\n" : "") << std::flush;
    }

    /// The last share shown (0 … 1).
    float shown() const { return static_cast<float>(std::max(shown_, 0)) / 100.0f; }

private:
    bool terminal_;
    // Last percent shown; -1 means nothing yet, which shown() reports as 0.
    int shown_ = -1;
};

// Detects the end of a placement by the prefix of a log message, since `rfind` with position 0
// matches only at the start of the text. The wording must stay equal to what the placement logs:
// if the two differ, place() runs to its time limit and reports failure.
bool placed(const engine::LogCapture& log) {
    for (const auto& entry : log.entries()) {
        if (entry.text.rfind("Completed calculating strands/cards. Final count: ", 0) == 0) {
            return true;
        }
    }
    return false;
}

// Finalizes the groom before writing it. finalizeGroom receives a callback that runs one frame, so
// it can let the application advance while it works; `app` must therefore still be alive here.
// Only the outcome of the write is returned.
engine::Status save(engine::Application& app, FurCreator& creator, const std::string& furPath) {
    FurCreatorExtensions::finalizeGroom(creator, [&app] { app.runFrames(1); });
    return FurCreatorExtensions::saveFurContainer(creator, furPath);
}

/// What `place` is asked for; zero sizes take the model's defaults.
struct PlaceOptions {
    std::string model;
    std::string output;
    // Target count, used only to derive a spacing; a positive `spacing` overrides it.
    float strands = PlacementDefaults::DEFAULT_STRAND_COUNT;
    float spacing = 0.0f;
    float length = 0.0f;
    float width = 0.0f;
    // Path of the mask image; empty means that no mask is loaded.
    std::string mask;
    // Number of clump levels; place() adds one modifier to the layer for each.
    int clumps = 0;
    int seed = 0;
};

/// Why writing a fur asset to `output` (and its groom asset beside it) cannot work, or nothing.
std::optional<std::string> furOutputFault(const std::filesystem::path& output) {
    // Both paths are checked because one save writes two files; the fault of the fur path is
    // reported first.
    if (auto fault = plumo::apps::outputFault(output)) {
        return fault;
    }
    return plumo::apps::outputFault(FurCreatorExtensions::groomPathFor(output));
}

// Furs a model from nothing. Cheap checks come first (output paths, mask), then the mesh is
// measured and the expected strand count checked, and only then do frames run. Layer settings,
// clump spacing and seed are all assigned after setUp but before the first runFrames call, so the
// placement starts with final values. Each early return leaves before save(), so no asset is
// written.
int place(const PlaceOptions& options) {
    if (const auto fault = furOutputFault(options.output)) {
        printError(*fault);
        return kFileError;
    }
    std::shared_ptr<engine::Texture2D> mask;
    if (!options.mask.empty()) {
        auto loaded = engine::ImageLoader::loadPng(options.mask);
        if (!loaded) {
            printError(fmt::format("cannot load the mask {}: {}", options.mask, loaded.error()));
            return kFileError;
        }
        mask = loaded.value();
    }
    engine::Application app({.headless = true, .fixedFrameStep = kFrameStep});
    // The capture has to exist before the frames run, because placed() looks for the completion
    // message in it.
    engine::LogCapture log;
    auto groom = std::make_shared<GroomContainer>();
    const auto layer = groom->getActiveLayer();
    layer->maskTexture = mask;
    // The levels are only created here; their spacing depends on the measured mesh and is filled
    // in further down.
    for (int i = 0; i < options.clumps; ++i) {
        layer->addClumpModifier();
    }
    FurCreator* creator = setUp(options.model, std::make_shared<FurContainer>(), groom);
    if (creator == nullptr) {
        return kFileError;
    }
    const auto mesh = PainterUtils::getMeshWithoutTransform(&creator->gameObject());
    const PlacementDefaults measures = mesh ? PlacementDefaults::of(*mesh) : PlacementDefaults{};
    // Written as a negated comparison so that an area that is not a number is refused along with
    // zero.
    if (!(measures.area > 0.0f)) {
        printError(options.model + " has no surface to put fur on (its triangles have no area)");
        return kFileError;
    }
    // Zero stands for "not given", and the option's range keeps a typed value above it. The strand
    // count is then turned into a spacing, and strandsAt turns the chosen spacing back into an
    // expected count.
    const float spacing = options.spacing > 0.0f ? options.spacing : measures.spacingFor(options.strands);
    const float expected = measures.strandsAt(spacing);
    // The range on --strands cannot cover this case: an explicit --spacing bypasses the count, and
    // a small one on a large model could ask for millions of strands.
    if (expected > kMostStrands) {
        printError(
            fmt::format("a spacing of {:.4g} gives about {:.0f} strands on {} (its largest side is {:.4g} "
                        "mesh units), more than {:.0f}: give a larger --spacing or a --strands count",
                        spacing, expected, options.model, measures.largestSide, kMostStrands));
        return kFileError;
    }
    // The default width follows the spacing actually chosen, so giving --spacing alone also
    // changes the card width, while the default length comes from the model's measures only.
    PlacementDefaults::apply(*layer, spacing, options.length > 0.0f ? options.length : measures.length(),
                             options.width > 0.0f ? options.width : measures.widthFor(spacing));
    creator->painterProperties->brushSize = measures.brushSize();
    // Clump guides keep their share of the strands whatever the model's size: each finer level at half
    // the spacing of the one above.
    float clumpSpacing = spacing * 6.0f;
    // With a spacing of 0.01 the levels get 0.06, 0.03, 0.015 and so on, in the order in which
    // they were added.
    for (auto& clumps : layer->clumpModifiers) {
        clumps->clumpsSpacing = clumpSpacing;
        clumpSpacing *= 0.5f;
    }
    // The option's limit of 1000000 lies below 2^24, so each allowed seed converts to float
    // exactly and neighbouring seeds stay distinct.
    creator->placementSeed = static_cast<float>(options.seed);
    // The limit is measured in real time, not in the game time that frames advance by, and on a
    // steady clock so that a change of the system time cannot shorten or stretch it.
    const auto started = std::chrono::steady_clock::now();
    const auto seconds = [&started] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    {
        // Lives only as long as the wait, so after a successful placement an unfinished bar is
        // closed before saving begins and the result is printed.
        Progress progress;
        // The clock is read between frames, so one slow frame can run past the limit before the
        // loop ends.
        while (!placed(log) && seconds() < kPlacementTimeLimit) {
            app.runFrames(1);
            // Either pointer can be null, so both are tested on each frame before the job is read.
            // A completed job is shown as 1 whatever its counter says.
            if (creator->addStrandsSequence && creator->addStrandsSequence->pointsOnMeshJob) {
                const auto& job = *creator->addStrandsSequence->pointsOnMeshJob;
                progress.show(job.isCompleted ? 1.0f : job.progress.load());
            }
        }
        // Tests the log again rather than the clock, so a placement that completes in the very
        // frame that passes the limit still counts as done.
        if (!placed(log)) {
            printError(fmt::format("the placement did not finish in {:.0f} s ({:.0f} % of the triangles "
                                   "scattered, about {:.0f} strands expected): give a larger --spacing or a "
                                   "smaller --strands count",
                                   seconds(), progress.shown() * 100.0f, expected));
            return kFileError;
        }
    }
    if (const engine::Status status = save(app, *creator, options.output); !status) {
        printError(status.error());
        return kFileError;
    }
    // The count is read from the renderer's container after saving, so it is the number really
    // placed and may differ from `expected`.
    const auto& fur = *creator->getFurRenderer()->furContainer;
    std::cout << fmt::format("placed {} strands {:.4g} apart, {:.4g} long (mesh units); wrote {} and {}\n",
                             fur.getLayerStrandsCount(0), spacing,
                             options.length > 0.0f ? options.length : measures.length(), options.output,
                             FurCreatorExtensions::groomPathFor(options.output).string());
    return 0;
}

/// Loads the fur asset at `path` and the groom asset beside it; a message and false when either fails.
bool loadAssets(const std::string& path, FurContainer& fur, GroomContainer& groom) {
    // The fur must be loaded first, because reading the groom takes it as an argument. If the
    // groom fails, `fur` is already filled, so callers should drop both on false.
    if (const engine::Status status = fur.loadFromFile(path); !status) {
        printError(status.error());
        return false;
    }
    if (const engine::Status status = groom.loadFromFile(FurCreatorExtensions::groomPathFor(path), fur);
        !status) {
        printError(status.error());
        return false;
    }
    return true;
}

// Applies a stroke script to existing fur. The script is parsed before the application starts, so
// an unreadable one fails early. If a step fails, the function returns before save() and the files
// on disk keep their contents, even though earlier steps have changed the groom in memory.
int groom(const std::string& model, const std::string& furPath, const std::string& script,
          std::string output) {
    // Without --output the result replaces the source fur asset and its groom.
    if (output.empty()) {
        output = furPath;
    }
    if (const auto fault = furOutputFault(output)) {
        printError(*fault);
        return kFileError;
    }
    const auto steps = GroomScript::load(script);
    if (!steps) {
        printError(fmt::format("cannot read the stroke script {}: {}", script, steps.error()));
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
    // setUp has only just activated the components, so a few frames pass before the first step
    // touches the creator.
    app.runFrames(3);
    // The callback lets a step run frames while the script is being applied.
    if (const engine::Status applied = steps->apply(*creator, [&app] { app.runFrames(1); }); !applied) {
        printError(fmt::format("bad stroke script {}: {}", script, applied.error()));
        return kFileError;
    }
    // Gives the last step a frame of its own before the groom is finalized.
    app.runFrames(1);
    if (const engine::Status status = save(app, *creator, output); !status) {
        printError(status.error());
        return kFileError;
    }
    std::cout << fmt::format("applied {} steps; wrote {}\n", steps->size(), output);
    return 0;
}

/// The bounds of the strand roots of `layer` on `mesh` (its object space): "min .. max", or "-" for none.
std::string rootBounds(const HairStrandLayer& layer, const engine::Mesh& mesh) {
    // The bounds start inverted, so the first root replaces both. `lowest()` is needed for the
    // upper one: `min()` of a float is the smallest positive value, which would be wrong for roots
    // at negative coordinates.
    glm::vec3 low(std::numeric_limits<float>::max());
    glm::vec3 high(std::numeric_limits<float>::lowest());
    const auto& vertices = mesh.vertices();
    bool any = false;
    for (const HairStrand& strand : *layer.layerHairStrands.get()) {
        glm::vec3 root(0.0f);
        bool inside = true;
        // The root is the sum of the triangle's corners weighted by the barycentric coordinates:
        // weights 0.5, 0.25 and 0.25 put it halfway between the first corner and the middle of the
        // opposite edge. Once an index is out of range `inside` stays false, no further vertex is
        // read, and the strand is left out of the bounds.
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

// Prints a summary without changing any asset. The model is optional: with one, the fur is first
// checked against its mesh, and each layer gains a line with its root bounds.
int info(const std::string& furPath, const std::string& model) {
    FurContainer fur;
    GroomContainer groom;
    if (!loadAssets(furPath, fur, groom)) {
        return kFileError;
    }
    std::shared_ptr<engine::Mesh> mesh;
    // Declared outside the branch so that the application, once started, outlives the use of
    // `mesh` in the loop below. Without a model it is never created.
    std::optional<engine::Application> app;
    if (!model.empty()) {
        app.emplace(engine::ApplicationConfig{.headless = true});
        auto loaded = engine::GltfLoader::load(model);
        if (!loaded) {
            printError(fmt::format("cannot load {}: {}", model, loaded.error()));
            return kFileError;
        }
        mesh = PainterUtils::getMeshWithoutTransform(PainterUtils::findMeshObject(loaded->instantiate()));
        if (!mesh) {
            printError(model + " has no mesh the fur could belong to");
            return kFileError;
        }
        if (const std::string fault = AssetBinding::furFault(fur, *mesh); !fault.empty()) {
            printError(fmt::format("the fur does not belong to {}: {}", model, fault));
            return kFileError;
        }
    }
    std::cout << fmt::format("{}: {} layer(s)\n", furPath, fur.layerStrandsList.size());
    for (std::size_t i = 0; i < fur.layerStrandsList.size(); ++i) {
        const HairStrandLayer& layer = *fur.layerStrandsList[i];
        const auto strands = layer.layerHairStrands.get();
        // Holds the least length in x and the greatest in y, starting inverted so that the first
        // strand sets both.
        glm::vec2 length(1e30f, -1e30f);
        std::size_t erased = 0;
        // Fur layer i is paired with groom layer i, so the two lists must keep the same order.
        // Erased strands still count towards the length range.
        for (const auto& g : *groom.layers[i]->strandsGroomOneToOne.get()) {
            length = {std::min(length.x, g.scale.y), std::max(length.y, g.scale.y)};
            // The erased mark is stored as a number, and 0.5 or more counts as erased.
            erased += g.isErased >= 0.5f ? 1 : 0;
        }
        // A layer without strands prints 0 for both lengths instead of the inverted starting
        // values.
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
    const plumo::apps::ToolLog toolLog;
    CLI::App cli{"plumo-groom: places and grooms fur on glTF models."};
    plumo::apps::addVersionFlag(cli, "plumo-groom");
    // Exactly one subcommand is accepted, so the variables that several of them bind (`model`,
    // `fur`, `output`) are filled by one command per run.
    cli.require_subcommand(1);

    std::string model;
    std::string output;
    PlaceOptions placing;
    using plumo::apps::finiteRange;
    CLI::App* placeCommand = cli.add_subcommand(
        "place", "Scatter strands over a model: writes NAME.fur and NAME.groom. Sizes are in the model's "
                 "mesh units (its own coordinates, before any node scale); each default follows the "
                 "model's size");
    placeCommand->add_option("model", placing.model, "The .gltf or .glb model")->required();
    placeCommand->add_option("-o,--output", placing.output, "The fur asset to write (NAME.fur)")->required();
    // The upper bound repeats kMostStrands and has to change with it.
    placeCommand
        ->add_option("--strands", placing.strands,
                     "About how many strands to place when no --spacing is given")
        ->check(finiteRange(1.0, 500'000.0))
        ->capture_default_str();
    // The lower bound also keeps zero out, which place() reads as "derive it from --strands"; the
    // same holds for the length and the width.
    placeCommand
        ->add_option("--spacing", placing.spacing,
                     "Least distance between strand roots, mesh units (default: the spacing that gives "
                     "--strands strands)")
        ->check(finiteRange(1e-7, 1e7));
    placeCommand
        ->add_option("--length", placing.length,
                     "Strand length, mesh units (default: 4 % of the model's largest side)")
        ->check(finiteRange(1e-7, 1e7));
    placeCommand
        ->add_option("--width", placing.width,
                     "Card width, mesh units (default: twice the mean distance between roots)")
        ->check(finiteRange(1e-7, 1e7));
    placeCommand->add_option("--mask", placing.mask,
                             "PNG over the model's texture coordinates whose red channel allows strands "
                             "(128 or more; default: strands everywhere)");
    placeCommand->add_option("--clumps", placing.clumps, "Clump levels to place")
        ->check(CLI::Range(0, 8))
        ->capture_default_str();
    placeCommand
        ->add_option("--seed", placing.seed, "Another scatter of the same spacing (0: the standard one)")
        ->check(CLI::Range(0, 1000000))
        ->capture_default_str();

    std::string fur;
    std::string script;
    CLI::App* groomCommand = cli.add_subcommand(
        "groom",
        "Apply a JSON list of brush strokes and floods. Stroke points and radii are in world units (the "
        "model as its file places it); \"intensity\" 0 … 1 spans the layer's strand ranges, which a "
        "{\"layer\": {\"maxHeight\": H}} step sets");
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
    // The least value is 1, so the 0 in the options can only mean that no count was given.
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

    // A returned status means that the run ends here; otherwise exactly one of the commands below
    // was parsed.
    if (const auto status = plumo::apps::parseCommandLine(cli, argc, argv)) {
        return *status;
    }
    if (placeCommand->parsed()) {
        return place(placing);
    }
    if (editCommand->parsed()) {
        // The default path keeps the model's folder and name: models/fox.glb becomes
        // models/fox.fur.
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
    // Reached only for info, the one subcommand left. A new subcommand needs its own branch above,
    // or it would end up here.
    return info(fur, model);
}
