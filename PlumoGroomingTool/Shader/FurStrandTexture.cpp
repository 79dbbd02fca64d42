#include "PlumoGroomingTool/Shader/FurStrandTexture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/common.hpp>

namespace PlumoGroomingTool {
namespace {

constexpr int kHairsPerLock = 11;

/// One hair of a lock, in quadrant coordinates: where its root sits across the card, how far it leans
/// toward the lock's middle by its tip, its bend, its length (v of its tip), its half-width at the root and
/// its brightness.
struct Hair {
    float root;
    float lean;
    float bend;
    float length;
    float halfWidth;
    float brightness;
};

using Lock = std::array<Hair, kHairsPerLock>;

/// A small deterministic generator, so every run draws the same hairs.
float random01(unsigned& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
}

Lock makeLock(unsigned seed) {
    Lock lock{};
    unsigned state = seed * 2654435761u + 12345u;
    for (int i = 0; i < kHairsPerLock; ++i) {
        Hair& hair = lock[static_cast<std::size_t>(i)];
        // Roots spread evenly across the middle of the card, each a little off its slot.
        const float slot = (static_cast<float>(i) + 0.5f) / static_cast<float>(kHairsPerLock);
        hair.root = 0.14f + 0.72f * slot + (random01(state) - 0.5f) * 0.05f;
        const float fromMiddle = std::abs(hair.root - 0.5f) * 2.0f; // 0 in the middle, 1 at the sides
        hair.lean = (0.5f - hair.root) * (0.35f + 0.3f * random01(state));
        hair.bend = (random01(state) - 0.5f) * 0.12f;
        // Side hairs are shorter, so the lock ends in a rounded point.
        hair.length = glm::mix(0.97f, 0.62f, fromMiddle * fromMiddle) - 0.12f * random01(state);
        hair.halfWidth = 0.018f + 0.012f * random01(state);
        hair.brightness = 0.8f + 0.2f * random01(state);
    }
    return lock;
}

const std::array<Lock, 4>& locks() {
    static const std::array<Lock, 4> all{makeLock(1u), makeLock(2u), makeLock(3u), makeLock(4u)};
    return all;
}

} // namespace

glm::vec4 FurStrandTexture::sample(int quadrant, float u, float v) {
    const Lock& lock = locks()[static_cast<std::size_t>(std::clamp(quadrant, 0, 3))];
    v = std::clamp(v, 0.0f, 1.0f);
    float coverage = 0.0f;
    // Empty texels carry the lock's mean brightness, so filtering toward them (mip levels, bilinear edges)
    // keeps the hairs' colour instead of darkening it.
    float brightness = 0.9f;
    for (const Hair& hair : lock) {
        if (v >= hair.length) {
            continue;
        }
        const float along = v / hair.length;
        const float centre = hair.root + hair.lean * along + hair.bend * std::sin(along * 3.14159265f);
        const float halfWidth = hair.halfWidth * (1.0f - 0.7f * along);
        const float across = std::abs(u - centre) / halfWidth;
        const float hairCoverage =
            (1.0f - glm::smoothstep(0.4f, 1.0f, across)) * (1.0f - glm::smoothstep(0.55f, 1.0f, along));
        if (hairCoverage > coverage) {
            coverage = hairCoverage;
            brightness = hair.brightness;
        }
    }
    // Toward the root the hairs of the undercoat fill the gaps between them.
    const float undercoat =
        (1.0f - glm::smoothstep(0.0f, 0.35f, v)) * (1.0f - glm::smoothstep(0.28f, 0.42f, std::abs(u - 0.5f)));
    if (undercoat > coverage) {
        coverage = undercoat;
        brightness = 0.85f;
    }
    const float shade = brightness * glm::mix(0.85f, 1.0f, v);
    return {shade, shade, shade, coverage};
}

std::shared_ptr<engine::Texture2D> FurStrandTexture::generate(int size) {
    size = std::max(size, 16) & ~1;
    auto atlas = std::make_shared<engine::Texture2D>(size, size);
    atlas->name = "FurStrandTexture";
    atlas->wrapMode = engine::TextureWrapMode::Clamp;
    const int half = size / 2;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int quadrant = (x >= half ? 1 : 0) + (y >= half ? 2 : 0);
            const float u = (static_cast<float>(x % half) + 0.5f) / static_cast<float>(half);
            const float v = (static_cast<float>(y % half) + 0.5f) / static_cast<float>(half);
            atlas->setPixel(x, y, sample(quadrant, u, v));
        }
    }
    atlas->apply();
    return atlas;
}

const std::shared_ptr<engine::Texture2D>& FurStrandTexture::shared() {
    static const std::shared_ptr<engine::Texture2D> atlas = generate();
    return atlas;
}

} // namespace PlumoGroomingTool
