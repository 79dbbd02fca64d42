#pragma once

#include "ViewerHook.h"

#include <memory>
#include <string>

/// plumo-view's `--hair FILE`: curve hair on the model, from a curve file imported on the fly (bound to the
/// model's skinned mesh when it has one, else fixed in its object space) or from a stored hair asset.
class HairOption : public ViewerHook {
public:
    void addOptions(CLI::App& cli) override;
    std::optional<std::string> setUp(engine::GameObject& model) override;

private:
    struct Loaded;
    /// Reads the file: what it held, or why it cannot be used.
    std::optional<std::string> load();

    std::string file_;
    std::shared_ptr<Loaded> loaded_;
};
