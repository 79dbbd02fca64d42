#pragma once

#include "engine/core/Ref.h"

#include <cstdint>
#include <glm/vec4.hpp>
#include <string>

class ColorPickHolderController;

/// One paint colour of the colour bar.
struct PaintingColorModel {
    /// Display name.
    std::string colorName;
    /// Position of the colour in the configured list.
    std::int32_t colorId = 0;
    /// The paint colour.
    glm::vec4 color{1.0f};
    /// Whether this colour's button shows as selected.
    bool isSelected = false;
    /// The button of this colour.
    engine::Ref<ColorPickHolderController> colorPickHolderController;
};
