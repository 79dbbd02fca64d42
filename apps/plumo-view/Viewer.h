#pragma once

#include "ViewerHook.h"

#include <memory>
#include <vector>

/// plumo-view's core: reads the command line, loads the glTF model, plays its animation, lets the hooks
/// work on it, frames it with a camera and a light, and renders in a window or headless.
class Viewer {
public:
    void addHook(std::unique_ptr<ViewerHook> hook) { hooks_.push_back(std::move(hook)); }
    /// Runs the viewer; the process's exit status.
    int run(int argc, char** argv);

private:
    std::vector<std::unique_ptr<ViewerHook>> hooks_;
};
