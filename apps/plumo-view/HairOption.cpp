/*
 * Puts curve hair on the model, either from a stored asset or from raw curves that are imported on
 * the spot. Parsing the options fills the path, load() reads the file into the shared result, and
 * setUp() turns that result into a container for the renderer it adds. Both sources end in the
 * same renderer; they differ only in how the container is obtained and checked.
 */
#include "HairOption.h"

#include "PlumoGroomingTool/authoring/PainterUtils.h"
#include "PlumoGroomingTool/hair/AlembicSetupHelper.h"
#include "PlumoGroomingTool/hair/HairAssetFormat.h"
#include "PlumoGroomingTool/hair/HairContainer.h"
#include "PlumoGroomingTool/hair/HairRenderer.h"
#include "PlumoGroomingTool/runtime/AssetBinding.h"
#include "engine/core/GameObject.h"
#include "engine/render/SkinnedMeshRenderer.h"

#include <CLI/CLI.hpp>

using namespace PlumoGroomingTool;

/// What the file held: a stored asset, or curves to import.
struct HairOption::Loaded : HairSource {};

void HairOption::addOptions(CLI::App& cli) {
    cli.add_option("--hair", file_,
                   "Curve hair: a .hair or curve file to import onto the model, or a hair asset");
}

std::optional<std::string> HairOption::load() {
    auto source = HairAssetFormat::loadAssetOrCurves(file_);
    if (!source) {
        return "cannot load the hair " + file_ + ": " + source.error();
    }
    // Only raw curves have their axes converted; a stored asset is used as it was loaded.
    if (!source.value().asset) {
        AlembicSetupHelper::fromGltfAxes(source.value().curves);
    }
    loaded_ = std::make_shared<Loaded>(Loaded{std::move(source.value())});
    return std::nullopt;
}

std::optional<std::string> HairOption::setUp(engine::GameObject& root) {
    if (file_.empty()) {
        return std::nullopt;
    }
    if (auto error = load()) {
        return error;
    }
    engine::GameObject* target = AlembicSetupHelper::findImportTarget(root);
    if (target == nullptr) {
        return "the model has no mesh to put the hair " + file_ + " on";
    }
    // Null here means the file held curves, which selects the import branch below.
    std::shared_ptr<HairContainer> container = loaded_->asset;
    if (!container) {
        auto& helper = target->addComponent<AlembicSetupHelper>();
        helper.target = *target;
        // The helper needs its target set before it can build the container from the curves.
        container = helper.createHairContainer(loaded_->curves);
    } else if (container->isSkinned && target->getComponent<engine::SkinnedMeshRenderer>() == nullptr) {
        return "the hair asset " + file_ + " is bound to a skinned mesh; the model has none";
    } else if (const auto mesh = PainterUtils::getMeshWithoutTransform(target)) {
        // This comparison is for stored assets only, since imported curves are bound to this very
        // model.
        if (const std::string fault = AssetBinding::hairFault(*container, *mesh); !fault.empty()) {
            return "the hair asset " + file_ + " does not belong to the model: " + fault;
        }
    }
    // Only a failed import can leave this null, as the other branches start from a loaded asset.
    if (!container) {
        return "cannot import the hair " + file_ + " onto the model";
    }
    target->addComponent<HairRenderer>().hairContainer = std::move(container);
    return std::nullopt;
}
