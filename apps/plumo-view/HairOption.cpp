#include "HairOption.h"

#include "PlumoGroomingTool/hair/AlembicSetupHelper.h"
#include "PlumoGroomingTool/hair/HairAssetFormat.h"
#include "PlumoGroomingTool/hair/HairContainer.h"
#include "PlumoGroomingTool/hair/HairCurveFile.h"
#include "PlumoGroomingTool/hair/HairRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/render/SkinnedMeshRenderer.h"

#include <CLI/CLI.hpp>
#include <iostream>

using namespace PlumoGroomingTool;

/// What the file held: a stored asset, or curves to import.
struct HairOption::Loaded {
    std::shared_ptr<HairContainer> asset;
    HairCurves curves;
};

HairOption::HairOption(CLI::App& cli) {
    cli.add_option("--hair", file_,
                   "Curve hair: a .hair or curve file to import onto the model, or a hair asset");
}

bool HairOption::load() {
    if (file_.empty()) {
        return true;
    }
    auto loaded = std::make_shared<Loaded>();
    auto asset = std::make_shared<HairContainer>();
    const engine::Status stored = HairAssetFormat::load(file_, *asset);
    if (stored) {
        loaded->asset = std::move(asset);
    } else if (stored.kind() == engine::StorageError::WrongType ||
               stored.kind() == engine::StorageError::Unreadable) {
        auto curves = HairCurveFile::load(file_);
        if (!curves) {
            std::cerr << "error: cannot load the hair " << file_ << ": " << curves.error() << "\n";
            return false;
        }
        loaded->curves = std::move(curves.value());
    } else {
        std::cerr << "error: cannot load the hair " << file_ << ": " << stored.error() << "\n";
        return false;
    }
    loaded_ = std::move(loaded);
    return true;
}

bool HairOption::attach(engine::GameObject& root) {
    if (!loaded_) {
        return true;
    }
    engine::GameObject* target = AlembicSetupHelper::findImportTarget(root);
    if (target == nullptr) {
        std::cerr << "error: the model has no mesh to put the hair " << file_ << " on\n";
        return false;
    }
    std::shared_ptr<HairContainer> container = loaded_->asset;
    if (!container) {
        auto& helper = target->addComponent<AlembicSetupHelper>();
        helper.target = *target;
        container = helper.createHairContainer(loaded_->curves);
    } else if (container->isSkinned && target->getComponent<engine::SkinnedMeshRenderer>() == nullptr) {
        std::cerr << "error: the hair asset " << file_ << " is bound to a skinned mesh; the model has none\n";
        return false;
    }
    if (!container) {
        std::cerr << "error: cannot import the hair " << file_ << " onto the model\n";
        return false;
    }
    target->addComponent<HairRenderer>().hairContainer = std::move(container);
    return true;
}
