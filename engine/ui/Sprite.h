#pragma once

#include "engine/math/Rect.h"
#include "engine/render/Texture2D.h"

#include <memory>

namespace engine {

/// A picture for images: a texture and the part of it to show, in texture coordinates (0..1).
/// Without a texture an image draws as a plain coloured rectangle.
struct Sprite {
    std::shared_ptr<Texture2D> texture;
    Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};

    explicit operator bool() const { return texture != nullptr; }
};

} // namespace engine
