#pragma once

#include "engine/render/Texture2D.h"

#include <memory>

namespace engine {

/// The fur's strand texture: a 2 × 2 atlas of four slightly different strand shapes, one per quadrant.
/// Within a quadrant u runs across the card and v from the root (v = 0) to the tip (v = 1); a strand is a
/// tapering, gently bent band whose alpha falls off toward its edges and its tip. RGB darkens toward the
/// root (a cheap self-shadow). The fur card's first UV set addresses one quadrant.
class StrandAtlas {
public:
    /// Generates the atlas, `size` × `size` RGBA8 pixels (clamped to at least 8), bilinear with clamped
    /// edges.
    static std::shared_ptr<Texture2D> generate(int size = 256);
    /// Alpha of strand shape `quadrant` (0..3: x + 2y) at quadrant coordinates (u, v), both in [0, 1].
    static float coverage(int quadrant, float u, float v);
};

} // namespace engine
