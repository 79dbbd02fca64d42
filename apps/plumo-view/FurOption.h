#pragma once

#include "ViewerHook.h"

#include <string>

/// plumo-view's `--fur NAME.fur`: a fur asset drawn on the model's first mesh object, coloured with the
/// model's own texture.
class FurOption : public ViewerHook {
public:
    void addOptions(CLI::App& cli) override;
    std::optional<std::string> setUp(engine::GameObject& model) override;

private:
    std::string path_;
};
