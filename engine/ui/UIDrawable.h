#pragma once

#include "engine/math/Rect.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/TextAlignment.h"

#include <glm/glm.hpp>
#include <memory>
#include <string>

namespace engine {

/// One thing the renderer draws for the user interface, in screen pixels: a rectangle (textured when
/// `texture` is set) or, when `text` is not empty, a text label laid out in `rect`.
struct UIDrawable {
    Rect rect;
    glm::vec4 color{1.0f};
    std::shared_ptr<Texture2D> texture;
    Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};
    std::string text;
    float fontSize = 0.0f; ///< pixels
    TextAlignment alignment = TextAlignment::MiddleCenter;
};

} // namespace engine
