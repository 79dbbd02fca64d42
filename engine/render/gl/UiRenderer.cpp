/*
 * Draws the canvases' images and text as textured quads over the frame. Each drawable is turned
 * into quads, one per image or one per glyph, which collect in a batch as long as the texture
 * stays the same. A change of texture, or the end of the frame, sends the batch to the GPU in one
 * call. Canvas order is kept, so later quads cover earlier ones.
 */
#include "engine/render/gl/UiRenderer.h"

#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIDrawable.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <string_view>

namespace engine {
namespace {

/// Glyphs are rasterised at this height and scaled to each label's size.
constexpr float kFontPixelHeight = 48.0f;

// A failed load is logged once, at construction, and leaves a null font; images are still drawn
// and addText skips labels.
std::unique_ptr<FontAtlas> loadFont() {
    std::string error;
    auto font = FontAtlas::load(FontAtlas::defaultFontFile(), kFontPixelHeight, error);
    if (!font) {
        Log::error(fmt::format("UI text is not drawn: {}", error));
    }
    return font;
}

/// The lines of `text`, split at line breaks.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        // The pieces point into the caller's text, which must outlive them. Empty lines are kept:
        // "a\n" gives "a" and "", and empty text gives one empty line.
        out.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return out;
        }
        start = end + 1;
    }
}

} // namespace

// The attribute locations 0, 3 and 4 must match the inputs of the UI program, and the offsets
// follow the layout of Vertex.
UiRenderer::UiRenderer(ProgramLibrary& programs, GpuTextureCache& textures, RenderStats& stats)
    : programs_(programs), textures_(textures), stats_(stats), font_(loadFont()),
      buffer_(sizeof(Vertex), {{0, 2, offsetof(Vertex, position)},
                               {3, 4, offsetof(Vertex, color)},
                               {4, 2, offsetof(Vertex, uv)}}) {}

void UiRenderer::draw(glm::ivec2 screenSize) {
    const GlProgram* program = programs_.get("UI");
    if (program == nullptr) {
        return;
    }
    // The cameras leave their own viewport behind, possibly smaller than the screen.
    glViewport(0, 0, screenSize.x, screenSize.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program->use();
    // One unit is one pixel, with the origin at the bottom left and y pointing up.
    program->set("uViewProjection", glm::ortho(0.0f, float(screenSize.x), 0.0f, float(screenSize.y)));
    program->set("uColor", glm::vec4(1.0f));
    program->set("uMainTexture", 0);
    for (const Canvas* canvas : Canvas::sortedCanvases()) {
        for (const UIDrawable& drawable : canvas->collectDrawables()) {
            addDrawable(drawable);
        }
    }
    // The last batch has no texture change after it to send it.
    flush();
    glDisable(GL_BLEND);
}

void UiRenderer::addDrawable(const UIDrawable& drawable) {
    // A fully transparent quad blends to what is under it (a faded-out overlay): it is not drawn.
    if (drawable.color.a <= 0.0f) {
        return;
    }
    if (!drawable.text.empty()) {
        addText(drawable);
        return;
    }
    const Rect& uv = drawable.uvRect;
    addQuad(drawable.rect.min(), drawable.rect.max(), uv.min(), uv.max(), drawable.color, drawable.texture);
}

void UiRenderer::addText(const UIDrawable& drawable) {
    if (!font_ || drawable.fontSize <= 0.0f) {
        return;
    }
    const float size = drawable.fontSize;
    const float ascent = font_->ascent(size);
    // The descent is negative below the baseline: ascent 16 and descent -4 give a line height of
    // 20.
    const float lineHeight = ascent - font_->descent(size);
    const std::vector<std::string_view> textLines = lines(drawable.text);
    const float blockHeight = lineHeight * float(textLines.size());
    const Rect& rect = drawable.rect;
    const int alignment = static_cast<int>(drawable.alignment);
    // `TextAlignment` lists rows of three: left, centre, right.
    const int column = alignment % 3;
    const int row = alignment / 3; // upper, middle, lower
    // Top edge of the first line. For a rect at y 0 of height 100 and a 40-pixel block: 100 for
    // upper, 70 for middle, 40 for lower.
    const float top = row == 0   ? rect.y + rect.height
                      : row == 1 ? rect.y + (rect.height + blockHeight) * 0.5f
                                 : rect.y + blockHeight;
    for (std::size_t i = 0; i < textLines.size(); ++i) {
        const float width = font_->measure(textLines[i], size);
        // Columns 0, 1 and 2 shift by none, half or all of the spare width: an 80-pixel line in a
        // 200-pixel rect starts at 0, 60 or 120.
        const float x = rect.x + (rect.width - width) * 0.5f * float(column);
        const float baseline = top - ascent - lineHeight * float(i);
        for (const FontAtlas::Quad& quad : font_->layout(textLines[i], {x, baseline}, size)) {
            addQuad(quad.min, quad.max, quad.uvMin, quad.uvMax, drawable.color, font_->texture());
        }
    }
}

void UiRenderer::addQuad(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax,
                         const glm::vec4& color, const std::shared_ptr<Texture2D>& texture) {
    if (texture != batchTexture_) {
        // Must run before the texture is replaced, because flush binds batchTexture_ for the quads
        // already collected.
        flush();
        batchTexture_ = texture;
    }
    const Vertex a{min, color, uvMin};
    const Vertex b{{max.x, min.y}, color, {uvMax.x, uvMin.y}};
    const Vertex c{max, color, uvMax};
    const Vertex d{{min.x, max.y}, color, {uvMin.x, uvMax.y}};
    // Two triangles sharing the diagonal from min to max.
    batch_.insert(batch_.end(), {a, b, c, a, c, d});
}

void UiRenderer::flush() {
    if (batch_.empty()) {
        return;
    }
    textures_.bind(batchTexture_, 0);
    buffer_.drawTriangles(std::as_bytes(std::span(batch_)));
    ++stats_.drawCalls;
    // Clearing keeps the vector's memory, so the next batch can refill it without allocating.
    batch_.clear();
}

} // namespace engine
