#pragma once

#include <memory>
#include <string>

namespace CLI {
class App;
}
namespace engine {
class GameObject;
}

/// plumo-view's `--hair FILE`: curve hair on the model, from a curve file imported on the fly (bound to the
/// model's skinned mesh when it has one, else fixed in its object space) or from a stored hair asset.
class HairOption {
public:
    /// Adds `--hair` to `cli`.
    explicit HairOption(CLI::App& cli);

    /// Reads the file; false, with a message on stderr, when it cannot be read. True without `--hair`.
    bool load();
    /// Puts the hair on the model instantiated at `root`; false, with a message on stderr, when the model
    /// has nothing to carry it.
    bool attach(engine::GameObject& root);

private:
    struct Loaded;
    std::string file_;
    std::shared_ptr<Loaded> loaded_;
};
