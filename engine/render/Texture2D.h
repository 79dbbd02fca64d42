#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/vec4.hpp>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

/// Pixel layouts: RGBA32 is 8 bits per channel (4 bytes), RGBAFloat four 32-bit floats, RFloat one float.
enum class TextureFormat { RGBA32, RGBAFloat, RFloat };
/// How coordinates outside the texture map to pixels.
enum class TextureWrapMode { Repeat, Clamp };
/// How the renderer samples the texture.
enum class FilterMode { Point, Bilinear };

/// A 2D texture kept in CPU memory; the renderer uploads it when `contentVersion` changed. Pixel rows count
/// from texture coordinate v = 0; colours are RGBA in 0..1. Reading from several threads at once is safe
/// (kernels sample bound textures); writes are for the main thread.
class Texture2D {
public:
    /// A texture of transparent black pixels; a size below 1 logs an error and gives an empty texture.
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32);

    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    /// Bytes of one pixel in `data`.
    std::size_t bytesPerPixel() const;

    /// The colour of pixel (x, y); coordinates outside the texture follow `wrapMode`. RFloat gives (r, 0, 0,
    /// 1).
    glm::vec4 getPixel(int x, int y) const;
    /// Sets pixel (x, y), clamping to 0..1 for RGBA32; coordinates outside the texture log an error.
    void setPixel(int x, int y, const glm::vec4& color);
    /// All pixels, row by row from row 0.
    std::vector<glm::vec4> getPixels() const;
    /// Sets all pixels, row by row from row 0; a count other than width × height logs an error.
    void setPixels(std::span<const glm::vec4> colors);
    /// Bilinear sample at texture coordinate (u, v) (pixel centres at (x + 0.5) / width), following
    /// `wrapMode`.
    glm::vec4 getPixelBilinear(float u, float v) const;

    /// The pixel bytes, row by row from row 0, `bytesPerPixel` per pixel.
    std::span<std::byte> data() { return pixels_; }
    std::span<const std::byte> data() const { return pixels_; }

    /// Marks the pixels as changed, so the renderer uploads them; pixel writes alone do not.
    void apply() { ++contentVersion_; }
    /// Advances with every `apply`.
    std::uint64_t contentVersion() const { return contentVersion_; }

    /// A deep copy: same pixels, name and sampling settings.
    std::shared_ptr<Texture2D> copy() const { return std::make_shared<Texture2D>(*this); }

    std::string name;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    FilterMode filterMode = FilterMode::Bilinear;

private:
    glm::vec4 load(std::size_t index) const;
    void store(std::size_t index, const glm::vec4& color);

    int width_ = 0;
    int height_ = 0;
    TextureFormat format_;
    std::vector<std::byte> pixels_;
    std::uint64_t contentVersion_ = 0;
};

} // namespace engine
