/*
 * Paints three square textures texel by texel from formulas alone, with no image files or random
 * state, so a function gives the same picture on each call. Each one fills a row-major array of
 * colours and passes it to a shared helper that wraps it in a texture; an integer hash varies the
 * floor boards. Nothing is cached: a second call paints and allocates again.
 */
#include "content/templates/RoomTextures.h"

#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

namespace content::RoomTextures {
namespace {

/// A small repeatable noise in [0, 1) from integer coordinates.
float hash(int x, int y) {
    // Unsigned arithmetic wraps on overflow by definition, so large or negative coordinates are
    // valid. Keeping 16 bits and dividing by 65536 gives at most 65535/65536, which holds the
    // result below 1.
    unsigned n = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u;
    n = (n ^ (n >> 13u)) * 1274126177u;
    return static_cast<float>((n ^ (n >> 16u)) & 0xffffu) / 65536.0f;
}

// `pixels` must hold size × size colours, row by row.
std::shared_ptr<engine::Texture2D> texture(int size, const std::vector<glm::vec4>& pixels, bool repeat) {
    auto t = std::make_shared<engine::Texture2D>(size, size);
    t->wrapMode = repeat ? engine::TextureWrapMode::Repeat : engine::TextureWrapMode::Clamp;
    t->setPixels(pixels);
    return t;
}

} // namespace

std::shared_ptr<engine::Texture2D> floorBoards() {
    constexpr int kSize = 512;
    constexpr int kBoards = 36;     // across the floor
    constexpr int kBoardLength = 9; // boards per row along it
    std::vector<glm::vec4> pixels(kSize * kSize);
    const glm::vec3 oak{0.80f, 0.62f, 0.44f};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float u = static_cast<float>(x) / kSize;
            const float v = static_cast<float>(y) / kSize;
            const int board = static_cast<int>(u * kBoards);
            // The hash shifts each board by up to 0.9 of a piece, so the joints of neighbours are
            // staggered. `along` can therefore come close to 9.9, and `piece` can reach 9.
            const float along = v * kBoardLength + hash(board, 7) * 0.9f;
            const int piece = static_cast<int>(along);
            const float across = u * kBoards - static_cast<float>(board);
            const float end = along - static_cast<float>(piece);
            // Each piece has its own shade and grain; gaps between boards and at their ends are darker.
            const float shade = 0.88f + 0.18f * hash(board, piece);
            const float grain =
                0.04f * std::sin((along * 40.0f + across * 3.0f) + 6.0f * hash(board, piece + 3));
            const float gap = (across < 0.04f || across > 0.96f || end < 0.01f) ? 0.72f : 1.0f;
            // Soft shade toward the middle, where the counter and the grooming table stand.
            const float middle = glm::length(glm::vec2(u, v) - glm::vec2(0.5f, 0.5f));
            const float occlusion = 0.86f + 0.14f * std::clamp(middle / 0.18f, 0.0f, 1.0f);
            pixels[y * kSize + x] = glm::vec4(oak * (shade + grain) * gap * occlusion, 1.0f);
        }
    }
    return texture(kSize, pixels, false);
}

std::shared_ptr<engine::Texture2D> wallpaper() {
    constexpr int kSize = 512;
    std::vector<glm::vec4> pixels(kSize * kSize);
    const glm::vec3 paper{0.96f, 0.90f, 0.80f};
    const glm::vec3 stripe{0.93f, 0.80f, 0.72f};
    const glm::vec3 wood{0.62f, 0.44f, 0.32f};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float u = static_cast<float>(x) / kSize;
            const float v = static_cast<float>(y) / kSize;
            glm::vec3 colour;
            if (v < 0.2f) {
                // The panelled dado: frames of darker wood with lighter panels.
                const float cell = std::fmod(u * 8.0f, 1.0f);
                // A cell is 64 texels wide, so neighbouring frames join into an upright of 11
                // texels: 5 from one cell and 6 from the next.
                const bool frame = cell < 0.08f || cell > 0.92f || v < 0.02f || v > 0.17f;
                colour = wood * (frame ? 0.85f : 1.05f);
            } else if (v < 0.215f) {
                colour = wood * 0.75f; // the rail
            } else {
                // The sixth power narrows the wave to thin stripes: s = 0.5 blends in only about
                // 0.01. Stripes peak at the cell edges, which leaves bare paper at the centres for
                // the dots.
                const float s = 0.5f + 0.5f * std::cos(u * 24.0f * 6.2831853f);
                colour = glm::mix(paper, stripe, std::pow(s, 6.0f) * 0.8f);
                // Small dots between the stripes.
                const glm::vec2 cell{std::fmod(u * 24.0f, 1.0f) - 0.5f, std::fmod(v * 30.0f, 1.0f) - 0.5f};
                if (glm::length(cell) < 0.08f) {
                    colour = glm::mix(colour, stripe * 0.95f, 0.7f);
                }
            }
            pixels[y * kSize + x] = glm::vec4(colour, 1.0f);
        }
    }
    return texture(kSize, pixels, false);
}

std::shared_ptr<engine::Texture2D> softShadow() {
    constexpr int kSize = 64;
    std::vector<glm::vec4> pixels(kSize * kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const glm::vec2 p{(static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f,
                              (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f};
            // Without the clamp the alpha would rise again outside the circle, to about 0.48 in
            // the corners, where the length is near 1.39.
            const float r = std::clamp(glm::length(p), 0.0f, 1.0f);
            // The squared falloff flattens out at the rim, so no edge shows: 0.55 in the middle,
            // about 0.31 half way, 0 at the rim.
            const float a = 0.55f * (1.0f - r * r) * (1.0f - r * r);
            pixels[y * kSize + x] = glm::vec4(0.15f, 0.08f, 0.04f, a);
        }
    }
    return texture(kSize, pixels, false);
}

} // namespace content::RoomTextures
