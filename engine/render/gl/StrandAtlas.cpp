/*
 * Paints a square texture of four hair strands, one per quadrant, on the CPU. `generate` maps each
 * pixel to a quadrant and local coordinates, and `coverage` computes its alpha.
 */
#include "engine/render/gl/StrandAtlas.h"

#include <algorithm>
#include <array>
#include <glm/common.hpp>

namespace engine {
namespace {

/// The differences between the four strands: root half-width, bend of the centre line toward the tip,
/// and the height where the tip starts to fade.
struct StrandShape {
    float halfWidth;
    float bend;
    float tipFade;
};

constexpr std::array<StrandShape, 4> kShapes{{
    {0.34f, 0.06f, 0.70f},
    {0.30f, -0.08f, 0.76f},
    {0.38f, 0.10f, 0.66f},
    {0.32f, -0.04f, 0.80f},
}};

} // namespace

// Multiplies a soft sideways edge by a fade toward the tip. For quadrant 0 at v = 0, the centre u
// = 0.5 gives 1 and u = 0.84, one half-width away, gives 0. Clamping v keeps the half-width at 15%
// or more of its root value, so the division never meets zero.
float StrandAtlas::coverage(int quadrant, float u, float v) {
    const StrandShape& shape = kShapes[static_cast<std::size_t>(std::clamp(quadrant, 0, 3))];
    v = std::clamp(v, 0.0f, 1.0f);
    const float centre = 0.5f + shape.bend * v * v;
    const float halfWidth = shape.halfWidth * (1.0f - 0.85f * v);
    const float across = std::abs(u - centre) / halfWidth;
    const float edge = 1.0f - glm::smoothstep(0.55f, 1.0f, across);
    const float tip = 1.0f - glm::smoothstep(shape.tipFade, 1.0f, v);
    return edge * tip;
}

std::shared_ptr<Texture2D> StrandAtlas::generate(int size) {
    size = std::max(size, 8);
    auto atlas = std::make_shared<Texture2D>(size, size);
    atlas->name = "StrandAtlas";
    atlas->wrapMode = TextureWrapMode::Clamp;
    const int half = size / 2;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // With size 8, pixel (5, 2) falls in quadrant 1 with u = 0.375 and v = 0.625; the
            // added 0.5 samples pixel centres.
            const int quadrant = (x >= half ? 1 : 0) + (y >= half ? 2 : 0);
            const float u = (float(x % half) + 0.5f) / float(half);
            const float v = (float(y % half) + 0.5f) / float(half);
            const float shade = glm::mix(0.65f, 1.0f, v);
            atlas->setPixel(x, y, {shade, shade, shade, coverage(quadrant, u, v)});
        }
    }
    atlas->apply();
    return atlas;
}

} // namespace engine
