#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace engine {
class GameObject;
}

/// `--fur NAME.fur`: draws a fur asset on the model's first mesh object.
class FurOption {
public:
    /// Adds the option to `cli`.
    void add(CLI::App& cli);
    /// Puts the fur on `model`; false, after a message, when the asset cannot be read or the model has no
    /// mesh.
    bool apply(engine::GameObject& model) const;

private:
    std::string path_;
};
