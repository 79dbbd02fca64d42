/*
 * Stores pixels as raw bytes in one of three formats and converts to and from float RGBA on
 * access. Pixel reads and writes go through load and store, which take a flat index, y * width +
 * x, and do no bounds check, so their callers must wrap, reject or count first. Reads outside the
 * texture are folded back in by the wrap mode, while writes outside are refused with a log entry.
 * Nothing here advances the content version, so a caller must still call apply after its writes.
 */
#include "engine/render/Texture2D.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/common.hpp>

namespace engine {
namespace {

// The second modulo is needed because % keeps the sign of i in C++: for i = -1 and size = 4, -1 %
// 4 is -1, plus 4 is 3. size must be at least 1, which callers ensure by returning early on empty
// textures.
int wrap(int i, int size, TextureWrapMode mode) {
    return mode == TextureWrapMode::Repeat ? ((i % size) + size) % size : std::clamp(i, 0, size - 1);
}

/// Maps a texture coordinate into [0, 1] so that later pixel indices stay small.
float wrapCoordinate(float t, TextureWrapMode mode) {
    // NaN and infinity would survive the arithmetic below and reach a float-to-int cast, which is
    // undefined for them.
    if (!std::isfinite(t)) {
        return 0.0f;
    }
    return mode == TextureWrapMode::Repeat ? t - std::floor(t) : std::clamp(t, 0.0f, 1.0f);
}

} // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format) : format_(format) {
    // On a bad size both dimensions stay 0 and pixels_ stays empty, the state that the reading
    // methods test for.
    if (width < 1 || height < 1) {
        Log::error(fmt::format("Texture2D: cannot make a texture of {} x {} pixels.", width, height));
        return;
    }
    width_ = width;
    height_ = height;
    // Widening before the multiplication matters: 32768 x 32768 pixels of 4 bytes need 2^32 bytes,
    // more than an int holds. resize also zeroes the bytes.
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * bytesPerPixel());
}

std::size_t Texture2D::bytesPerPixel() const {
    switch (format_) {
    case TextureFormat::RGBA32:
        return 4;
    case TextureFormat::RGBAFloat:
        return 16;
    case TextureFormat::RFloat:
        return 4;
    }
    return 4;
}

glm::vec4 Texture2D::load(std::size_t index) const {
    const std::byte* p = pixels_.data() + index * bytesPerPixel();
    switch (format_) {
    case TextureFormat::RGBA32:
        return glm::vec4(std::to_integer<int>(p[0]), std::to_integer<int>(p[1]), std::to_integer<int>(p[2]),
                         std::to_integer<int>(p[3])) /
               255.0f;
    case TextureFormat::RGBAFloat: {
        glm::vec4 color;
        // Copying the bytes avoids reading floats through a std::byte pointer, which would break
        // aliasing rules.
        std::memcpy(&color, p, sizeof(color));
        return color;
    }
    case TextureFormat::RFloat: {
        float r;
        std::memcpy(&r, p, sizeof(r));
        return {r, 0.0f, 0.0f, 1.0f};
    }
    }
    return {};
}

void Texture2D::store(std::size_t index, const glm::vec4& color) {
    std::byte* p = pixels_.data() + index * bytesPerPixel();
    switch (format_) {
    case TextureFormat::RGBA32:
        for (int c = 0; c < 4; ++c) {
            // Clamping comes first so the value fits a byte; rounding then picks the nearest step,
            // so 0.5 becomes 127.5 and is stored as 128.
            p[c] = static_cast<std::byte>(std::lround(std::clamp(color[c], 0.0f, 1.0f) * 255.0f));
        }
        break;
    case TextureFormat::RGBAFloat:
        std::memcpy(p, &color, sizeof(color));
        break;
    case TextureFormat::RFloat:
        std::memcpy(p, &color.r, sizeof(float));
        break;
    }
}

glm::vec4 Texture2D::getPixel(int x, int y) const {
    if (pixels_.empty()) {
        return {};
    }
    x = wrap(x, width_, wrapMode);
    y = wrap(y, height_, wrapMode);
    return load(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x));
}

void Texture2D::setPixel(int x, int y, const glm::vec4& color) {
    // An empty texture has width 0, so every call on it ends here.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        Log::error(fmt::format("Texture2D.setPixel: pixel ({}, {}) is outside the texture of {} x {} pixels.",
                               x, y, width_, height_));
        return;
    }
    store(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x),
          color);
}

std::vector<glm::vec4> Texture2D::getPixels() const {
    std::vector<glm::vec4> colors(pixels_.size() / bytesPerPixel());
    for (std::size_t i = 0; i < colors.size(); ++i) {
        colors[i] = load(i);
    }
    return colors;
}

void Texture2D::setPixels(std::span<const glm::vec4> colors) {
    const std::size_t pixelCount = pixels_.size() / bytesPerPixel();
    // The count is checked before the first store, so a mismatch leaves all pixels as they were.
    if (colors.size() != pixelCount) {
        Log::error(
            fmt::format("Texture2D.setPixels: {} colours given for {} pixels.", colors.size(), pixelCount));
        return;
    }
    for (std::size_t i = 0; i < pixelCount; ++i) {
        store(i, colors[i]);
    }
}

glm::vec4 Texture2D::getPixelBilinear(float u, float v) const {
    if (pixels_.empty()) {
        return {};
    }
    // Subtracting 0.5 puts pixel centres on whole numbers. With width 4 and u = 0, x is -0.5, x0
    // is -1 and the weight is 0.5: Repeat blends pixels 3 and 0 equally, Clamp reads pixel 0
    // twice.
    const float x = wrapCoordinate(u, wrapMode) * static_cast<float>(width_) - 0.5f;
    const float y = wrapCoordinate(v, wrapMode) * static_cast<float>(height_) - 0.5f;
    // floor, not a plain cast, because a cast would turn -0.5 into 0 and make the blend weight
    // negative.
    const float x0 = std::floor(x);
    const float y0 = std::floor(y);
    const int ix = static_cast<int>(x0);
    const int iy = static_cast<int>(y0);
    const glm::vec4 bottom = glm::mix(getPixel(ix, iy), getPixel(ix + 1, iy), x - x0);
    const glm::vec4 top = glm::mix(getPixel(ix, iy + 1), getPixel(ix + 1, iy + 1), x - x0);
    return glm::mix(bottom, top, y - y0);
}

} // namespace engine
