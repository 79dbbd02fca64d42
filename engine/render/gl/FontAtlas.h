#pragma once

#include "engine/render/Texture2D.h"

#include <filesystem>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Glyphs of one TrueType font rasterised into a texture (white, coverage in alpha), for text in screen
/// space. Covers printable ASCII and Latin-1; other characters show as '?'.
class FontAtlas {
public:
    /// One glyph's rectangle on screen (pixels, y up) and in the atlas.
    struct Quad {
        glm::vec2 min, max;
        glm::vec2 uvMin, uvMax;
    };

    /// The font the engine ships with (DejaVu Sans).
    static std::filesystem::path defaultFontFile();
    /// Rasterises `file` at `pixelHeight`; on failure returns null and sets `error`.
    static std::unique_ptr<FontAtlas> load(const std::filesystem::path& file, float pixelHeight,
                                           std::string& error);

    /// The atlas texture; the quads' UVs address it (v = 0 at its first row).
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    /// Distance from the baseline to the top of the tallest glyphs / to the bottom of descenders (negative),
    /// for text of `size` pixels.
    float ascent(float size) const { return ascent_ * size / pixelHeight_; }
    float descent(float size) const { return descent_ * size / pixelHeight_; }
    /// Width in pixels of one line of UTF-8 `text` at `size` pixels.
    float measure(std::string_view text, float size) const;
    /// Quads of one line of UTF-8 `text` at `size` pixels with its baseline starting at `origin`.
    std::vector<Quad> layout(std::string_view text, glm::vec2 origin, float size) const;

private:
    struct Glyph {
        glm::vec2 offsetMin, offsetMax; ///< relative to the pen on the baseline, y up
        glm::vec2 uvMin, uvMax;
        float advance = 0.0f;
        bool visible = false; ///< false for blanks such as the space
    };

    FontAtlas() = default;
    const Glyph& glyph(char32_t c) const;

    std::vector<Glyph> glyphs_; ///< code points kFirst .. kLast
    std::shared_ptr<Texture2D> texture_;
    float pixelHeight_ = 1.0f;
    float ascent_ = 0.0f;
    float descent_ = 0.0f;
};

} // namespace engine
