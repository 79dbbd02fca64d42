#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

namespace engine {
class GameObject;
}

/// A part of plumo-view that adds options of its own and works on the model once it is in the scene (for
/// example fur on it). main.cpp lists the hooks; each lives in its own source file.
class ViewerHook {
public:
    virtual ~ViewerHook() = default;
    /// Adds the hook's options to the command line.
    virtual void addOptions(CLI::App& cli) = 0;
    /// Called once with the model's root object, after it is built and posed and before the camera frames
    /// it. An error message stops the viewer with exit status 1.
    virtual std::optional<std::string> setUp(engine::GameObject& model) = 0;
};
