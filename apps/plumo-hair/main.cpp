// plumo-hair: turns curve files into curve-hair assets bound to a model.
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/hair/AlembicSetupHelper.h"
#include "PlumoGroomingTool/hair/HairContainer.h"
#include "PlumoGroomingTool/hair/HairCurveFile.h"
#include "PlumoGroomingTool/hair/HairCurves.h"
#include "apps/CommandLine.h"
#include "engine/assets/GltfLoader.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/render/Renderer.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <iostream>

namespace {

using plumo::apps::printError;

/// Roots farther than this share of the model's largest side from its surface are reported.
constexpr float kFarRootShare = 0.05f;

// Carries the parsed command line from main to runImport, which does the whole import in one pass.
// The curves are loaded and converted from glTF axes, the model is instantiated in a headless
// application, and a helper component on the target object builds the container that is then
// saved. Distant roots cause only a warning, while any other fault ends the run with status 1
// before the success message.
struct ImportOptions {
    std::string curves;
    std::string model;
    std::string output;
    float width = 0.0f;
    bool dontSkin = false;
};

/// Imports the curves onto the model and writes the asset; the exit status.
int runImport(const ImportOptions& options) {
    // Checked before loading, so a bad output path does not cost a whole import.
    if (const auto fault = plumo::apps::outputFault(options.output)) {
        printError(*fault);
        return 1;
    }
    auto curves = PlumoGroomingTool::HairCurveFile::load(options.curves);
    if (!curves) {
        printError(curves.error());
        return 1;
    }
    // Converts the curves in place. It has to run once, and before both the distance check and the
    // import, since both read the same converted points.
    PlumoGroomingTool::AlembicSetupHelper::fromGltfAxes(curves.value());
    auto model = engine::GltfLoader::load(options.model);
    if (!model) {
        printError(fmt::format("cannot load {}: {}", options.model, model.error()));
        return 1;
    }
    engine::ApplicationConfig config;
    config.headless = true;
    engine::Application app(config);
    PlumoGroomingTool::registerComputeShaders();
    engine::GameObject& root = model->instantiate();
    engine::GameObject* target = PlumoGroomingTool::AlembicSetupHelper::findImportTarget(root);
    if (target == nullptr) {
        printError(options.model + " has no mesh to bind the curves to");
        return 1;
    }
    // A target without a renderer has no bounds to derive a limit from, so the check is skipped
    // and the import goes on.
    if (const auto* renderer = target->getComponent<engine::Renderer>()) {
        const glm::vec3 size = renderer->bounds().size();
        // A model measuring 2 by 1.8 by 0.4 gives a limit of 0.05 * 2 = 0.1.
        const float limit = kFarRootShare * std::max({size.x, size.y, size.z});
        const auto [far, farthest] =
            PlumoGroomingTool::AlembicSetupHelper::rootsFarFromSurface(curves.value(), *target, limit);
        // This is a warning on stderr only, so curves that stand off the surface on purpose can
        // still be imported.
        if (far > 0) {
            std::cerr << fmt::format(
                "warning: {} of {} strand roots lie more than {:.4g} from the surface of {} "
                "(the farthest {:.4g}): the curves may be made for another model, or in "
                "other units; they are read in the model's glTF axes\n",
                far, curves->strandsCount(), limit, options.model, farthest);
        }
    }
    auto& helper = target->addComponent<PlumoGroomingTool::AlembicSetupHelper>();
    // Must be set before createHairContainer is called, which is where the import takes place.
    helper.dontSkin = options.dontSkin;
    const auto container = helper.createHairContainer(curves.value());
    if (!container) {
        printError(fmt::format("cannot import {} onto {}", options.curves, options.model));
        return 1;
    }
    // Zero means that --width was not given, which the option's lower bound keeps distinct from
    // typed values. The container then keeps the width it was created with.
    if (options.width > 0.0f) {
        container->strandsWidth = options.width;
    }
    // Writing comes last, after the width override, so the asset holds the final width and a
    // failed import never reaches this point.
    const engine::Status saved = container->saveToFile(options.output);
    if (!saved) {
        printError(saved.error());
        return 1;
    }
    std::cout << "wrote " << options.output << ": " << container->strandsCount() << " strands of "
              << container->pointsPerStrand << " points, " << (container->isSkinned ? "skinned" : "unskinned")
              << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const plumo::apps::ToolLog toolLog;
    CLI::App cli{"plumo-hair: curve-hair assets from curve files."};
    // As import is the only subcommand and one is required, main can call runImport without asking
    // which was parsed.
    cli.require_subcommand(1);
    ImportOptions options;
    CLI::App* import = cli.add_subcommand(
        "import", "Bind a curve file (.hair or curve document) to a model. The curve points are read in the "
                  "model's glTF scene space (its axes and units, node placements applied)");
    import->add_option("curves", options.curves, "The curve file")->required();
    import->add_option("model", options.model, "The .gltf or .glb model the curves were made for")
        ->required();
    import->add_option("-o,--output", options.output, "The hair asset to write")->required();
    import
        ->add_option("--width", options.width,
                     "Strip width in the model's world units (default: the file's, else 0.0005)")
        ->check(plumo::apps::finiteRange(1e-7, 1e4));
    import->add_flag("--dont-skin", options.dontSkin, "Keep the points fixed in the model's object space");
    plumo::apps::addVersionFlag(cli, "plumo-hair");
    if (const auto status = plumo::apps::parseCommandLine(cli, argc, argv)) {
        return *status;
    }
    return runImport(options);
}
