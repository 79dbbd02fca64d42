// plumo-hair: turns curve files into curve-hair assets bound to a model.
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/hair/AlembicSetupHelper.h"
#include "PlumoGroomingTool/hair/HairContainer.h"
#include "PlumoGroomingTool/hair/HairCurveFile.h"
#include "apps/CommandLine.h"
#include "engine/assets/GltfLoader.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace {

// main fills this through CLI11 before runImport reads it; a default stands when the user leaves
// that option out.
struct ImportOptions {
    std::string curves;
    std::string model;
    std::string output;
    // Zero stands for no --width: the PositiveNumber check in main refuses zero and below, so a
    // typed width is above zero.
    float width = 0.0f;
    bool dontSkin = false;
};

/// Imports the curves onto the model and writes the asset; the exit status.
int runImport(const ImportOptions& options) {
    // Both inputs are loaded before the application is created, so a bad path ends the run early.
    const auto curves = PlumoGroomingTool::HairCurveFile::load(options.curves);
    if (!curves) {
        std::cerr << "error: " << curves.error() << "\n";
        return 1;
    }
    auto model = engine::GltfLoader::load(options.model);
    if (!model) {
        std::cerr << "error: cannot load " << options.model << ": " << model.error() << "\n";
        return 1;
    }
    engine::ApplicationConfig config;
    config.headless = true;
    // Declared after curves and model, so on each return below the application is destroyed first,
    // while both still exist.
    engine::Application app(config);
    PlumoGroomingTool::registerComputeShaders();
    engine::GameObject& root = model->instantiate();
    engine::GameObject* target = PlumoGroomingTool::AlembicSetupHelper::findImportTarget(root);
    if (target == nullptr) {
        std::cerr << "error: " << options.model << " has no mesh to bind the curves to\n";
        return 1;
    }
    auto& helper = target->addComponent<PlumoGroomingTool::AlembicSetupHelper>();
    // Copied onto the helper before createHairContainer, so the choice is in place when the import
    // runs.
    helper.dontSkin = options.dontSkin;
    const auto container = helper.createHairContainer(curves.value());
    if (!container) {
        std::cerr << "error: cannot import " << options.curves << " onto " << options.model << "\n";
        return 1;
    }
    // Applied after the import and before saveToFile, so the written asset carries it: --width
    // 0.002 replaces the width the import left, while the default 0.0 fails the test and keeps
    // that width.
    if (options.width > 0.0f) {
        container->strandsWidth = options.width;
    }
    const engine::Status saved = container->saveToFile(options.output);
    if (!saved) {
        std::cerr << "error: " << saved.error() << "\n";
        return 1;
    }
    std::cout << "wrote " << options.output << ": " << container->strandsCount() << " strands of "
              << container->pointsPerStrand << " points, " << (container->isSkinned ? "skinned" : "unskinned")
              << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"plumo-hair: curve-hair assets from curve files."};
    // Running without a subcommand is a usage error. As import is the only one, main needs no
    // dispatch before calling runImport.
    cli.require_subcommand(1);
    ImportOptions options;
    CLI::App* import = cli.add_subcommand("import", "Bind a curve file (.hair or curve document) to a model");
    import->add_option("curves", options.curves, "The curve file")->required();
    import->add_option("model", options.model, "The .gltf or .glb model the curves were made for")
        ->required();
    import->add_option("-o,--output", options.output, "The hair asset to write")->required();
    import->add_option("--width", options.width, "Strip width in world units (else the file's, else 0.0005)")
        ->check(CLI::PositiveNumber);
    import->add_flag("--dont-skin", options.dontSkin, "Keep the points fixed in the model's object space");
    plumo::apps::addVersionFlag(cli, "plumo-hair");
    // The test asks whether a status is present, not whether it is nonzero, so a status of 0 ends
    // the program here too.
    if (const auto status = plumo::apps::parseCommandLine(cli, argc, argv)) {
        return *status;
    }
    return runImport(options);
}
