#pragma once

#include "engine/render/gl/FontAtlas.h"
#include "engine/render/gl/GpuTextureCache.h"
#include "engine/render/gl/ProgramLibrary.h"
#include "engine/render/gl/RenderStats.h"
#include "engine/render/gl/StreamingVertexBuffer.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <vector>

namespace engine {

struct UIDrawable;

/// Draws the user interface over the whole frame in screen pixels (origin bottom left): the drawables of
/// every root canvas, canvases in sorting order and each canvas's drawables in order. Text uses DejaVu
/// Sans rasterised once.
class UiRenderer {
public:
    UiRenderer(ProgramLibrary& programs, GpuTextureCache& textures, RenderStats& stats);

    /// Draws the UI into the bound target of `screenSize` pixels.
    void draw(glm::ivec2 screenSize);

private:
    struct Vertex {
        glm::vec2 position;
        glm::vec4 color;
        glm::vec2 uv;
    };

    void addDrawable(const UIDrawable& drawable);
    void addText(const UIDrawable& drawable);
    void addQuad(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, const glm::vec4& color,
                 const std::shared_ptr<Texture2D>& texture);
    /// Draws the quads gathered so far (they share one texture).
    void flush();

    ProgramLibrary& programs_;
    GpuTextureCache& textures_;
    RenderStats& stats_;
    std::unique_ptr<FontAtlas> font_;
    StreamingVertexBuffer buffer_;
    std::vector<Vertex> batch_;
    std::shared_ptr<Texture2D> batchTexture_;
};

} // namespace engine
