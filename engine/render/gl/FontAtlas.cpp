#include "engine/render/gl/FontAtlas.h"

#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <stb_rect_pack.h>
#include <stb_truetype.h>

namespace engine {
namespace {

constexpr char32_t kFirst = 32;
constexpr char32_t kLast = 255;
constexpr int kMinAtlasSize = 256;
constexpr int kMaxAtlasSize = 4096;
// Glyphs are rasterised at twice their size in each direction and drawn magnified or through mip levels:
// an empty border this wide keeps every filtered sample of a glyph inside its own cell.
constexpr int kOversampling = 2;
constexpr int kGlyphPadding = 2 * kOversampling;

/// Decodes the next code point of UTF-8 `text` at `i`; malformed bytes give '?'.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i++);
    if (lead < 0x80) {
        return lead;
    }
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + extra > text.size()) {
        return U'?';
    }
    char32_t c = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if ((byte(i) & 0xC0) != 0x80) {
            return U'?';
        }
        c = (c << 6) | (byte(i++) & 0x3F);
    }
    return c;
}

/// Rasterises the glyphs into a `size` × `size` coverage bitmap; false when they do not fit.
bool pack(const std::vector<unsigned char>& font, float pixelHeight, int size,
          std::vector<unsigned char>& coverage, std::vector<stbtt_packedchar>& packed) {
    coverage.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
    stbtt_pack_context context;
    if (stbtt_PackBegin(&context, coverage.data(), size, size, 0, kGlyphPadding, nullptr) == 0) {
        return false;
    }
    stbtt_PackSetOversampling(&context, kOversampling, kOversampling);
    const bool ok = stbtt_PackFontRange(&context, font.data(), 0, pixelHeight, int(kFirst),
                                        int(packed.size()), packed.data()) != 0;
    stbtt_PackEnd(&context);
    return ok;
}

} // namespace

std::filesystem::path FontAtlas::defaultFontFile() {
    return PLUMO_FONT_FILE;
}

std::unique_ptr<FontAtlas> FontAtlas::load(const std::filesystem::path& file, float pixelHeight,
                                           std::string& error) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> data{std::istreambuf_iterator<char>(in), {}};
    stbtt_fontinfo info;
    if (data.empty() || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
        error = fmt::format("Could not read the font file {}.", file.string());
        return nullptr;
    }
    // The smallest square atlas the glyphs fit.
    std::vector<stbtt_packedchar> packed(kLast - kFirst + 1);
    std::vector<unsigned char> coverage;
    int atlasSize = kMinAtlasSize;
    while (!pack(data, pixelHeight, atlasSize, coverage, packed)) {
        atlasSize *= 2;
        if (atlasSize > kMaxAtlasSize) {
            error = fmt::format("The glyphs of {} at {} pixels do not fit a font atlas.", file.string(),
                                pixelHeight);
            return nullptr;
        }
    }

    std::unique_ptr<FontAtlas> font(new FontAtlas());
    font->pixelHeight_ = pixelHeight;
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    const float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
    font->ascent_ = float(ascent) * scale;
    font->descent_ = float(descent) * scale;

    // Atlas rows keep the rasteriser's order (top row first), so a glyph's top edge has the smaller v.
    font->texture_ = std::make_shared<Texture2D>(atlasSize, atlasSize);
    font->texture_->name = fmt::format("Font {}", file.filename().string());
    font->texture_->wrapMode = TextureWrapMode::Clamp;
    auto pixels = font->texture_->data();
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        pixels[i * 4 + 0] = pixels[i * 4 + 1] = pixels[i * 4 + 2] = std::byte{255};
        pixels[i * 4 + 3] = static_cast<std::byte>(coverage[i]);
    }
    font->texture_->apply();

    for (int i = 0; i < int(packed.size()); ++i) {
        float x = 0.0f, y = 0.0f;
        stbtt_aligned_quad q;
        stbtt_GetPackedQuad(packed.data(), atlasSize, atlasSize, i, &x, &y, &q, 0);
        const bool visible = !stbtt_IsGlyphEmpty(&info, stbtt_FindGlyphIndex(&info, int(kFirst) + i));
        font->glyphs_.push_back({{q.x0, -q.y1}, {q.x1, -q.y0}, {q.s0, q.t0}, {q.s1, q.t1}, x, visible});
    }
    return font;
}

const FontAtlas::Glyph& FontAtlas::glyph(char32_t c) const {
    if (c < kFirst || c > kLast) {
        c = U'?';
    }
    return glyphs_[c - kFirst];
}

float FontAtlas::measure(std::string_view text, float size) const {
    float width = 0.0f;
    for (std::size_t i = 0; i < text.size();) {
        width += glyph(nextCodePoint(text, i)).advance;
    }
    return width * size / pixelHeight_;
}

std::vector<FontAtlas::Quad> FontAtlas::layout(std::string_view text, glm::vec2 origin, float size) const {
    const float scale = size / pixelHeight_;
    std::vector<Quad> quads;
    glm::vec2 pen = origin;
    for (std::size_t i = 0; i < text.size();) {
        const Glyph& g = glyph(nextCodePoint(text, i));
        if (g.visible) {
            // The atlas's v grows downward on screen: the glyph's top (max y) takes uvMin.y.
            quads.push_back({pen + g.offsetMin * scale,
                             pen + g.offsetMax * scale,
                             {g.uvMin.x, g.uvMax.y},
                             {g.uvMax.x, g.uvMin.y}});
        }
        pen.x += g.advance * scale;
    }
    return quads;
}

} // namespace engine
