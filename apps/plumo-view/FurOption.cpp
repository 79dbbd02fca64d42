#include "FurOption.h"

#include "PlumoGroomingTool/authoring/PainterUtils.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

#include <iostream>

void FurOption::add(CLI::App& cli) {
    cli.add_option("--fur", path_, "A fur asset (.fur) to draw on the model");
}

bool FurOption::apply(engine::GameObject& model) const {
    if (path_.empty()) {
        return true;
    }
    auto fur = std::make_shared<PlumoGroomingTool::FurContainer>();
    if (const engine::Status status = fur->loadFromFile(path_); !status) {
        std::cerr << "error: " << status.error() << "\n";
        return false;
    }
    engine::GameObject* object = PlumoGroomingTool::PainterUtils::findMeshObject(model);
    if (object == nullptr) {
        std::cerr << "error: the model has no mesh to draw the fur on\n";
        return false;
    }
    object->setActive(false);
    auto& renderer = object->addComponent<PlumoGroomingTool::FurRenderer>();
    renderer.furContainer = std::move(fur);
    object->setActive(true);
    // The fur takes its colour from the model's own texture.
    const engine::Renderer* source = renderer.CurrentRenderer();
    const auto sourceMaterial = source != nullptr ? source->sharedMaterial() : nullptr;
    if (sourceMaterial && renderer.material) {
        auto texture = sourceMaterial->getTexture("_BaseMap");
        renderer.material->setTexture("_MainColorTexture", texture ? texture : sourceMaterial->mainTexture());
    }
    return true;
}
