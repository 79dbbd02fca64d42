/*
 * Attaches the fur asset named on the command line to a mesh object of the loaded model. The asset
 * is read and compared with the mesh first, so a failure at any of these steps returns its message
 * before the scene is touched. An empty path means the option was not given, and the model stays
 * as it is.
 */
#include "FurOption.h"

#include "PlumoGroomingTool/authoring/PainterUtils.h"
#include "PlumoGroomingTool/runtime/AssetBinding.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "engine/core/GameObject.h"

void FurOption::addOptions(CLI::App& cli) {
    cli.add_option("--fur", path_, "A fur asset (.fur) to draw on the model");
}

std::optional<std::string> FurOption::setUp(engine::GameObject& model) {
    if (path_.empty()) {
        return std::nullopt;
    }
    auto fur = std::make_shared<PlumoGroomingTool::FurContainer>();
    if (const engine::Status status = fur->loadFromFile(path_); !status) {
        return status.error();
    }
    engine::GameObject* object = PlumoGroomingTool::PainterUtils::findMeshObject(model);
    if (object == nullptr) {
        return "the model has no mesh to draw the fur on";
    }
    // When the object yields no mesh, there is nothing to compare with and the fur is attached
    // unchecked.
    if (const auto mesh = PlumoGroomingTool::PainterUtils::getMeshWithoutTransform(object)) {
        if (const std::string fault = PlumoGroomingTool::AssetBinding::furFault(*fur, *mesh);
            !fault.empty()) {
            return "the fur " + path_ + " does not belong to the model: " + fault;
        }
    }
    // The renderer is added and given its fur while the object is inactive, so activation finds it
    // already holding its container.
    object->setActive(false);
    auto& renderer = object->addComponent<PlumoGroomingTool::FurRenderer>();
    renderer.furContainer = std::move(fur);
    object->setActive(true);
    return std::nullopt;
}
