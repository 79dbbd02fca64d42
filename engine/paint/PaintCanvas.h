#pragma once

#include "engine/core/Component.h"

#include <glm/glm.hpp>
#include <memory>

namespace engine {

class Texture2D;
struct Brush;
struct RaycastHit;

/// Texture painting on its object's mesh, at the texture coordinates (UV set 0) of ray hits on the object's
/// `MeshCollider`.
///
/// The paint lives in its own layer, `paintTexture()`: transparent at first, painted with the brush's
/// colour, cleared by `clear()`. What is drawn is `paintedTexture()`, the base texture with the paint over
/// it (straight alpha blending), which becomes the main texture ("_MainTex") of the renderer's own copy
/// of its first material. The base texture is the main texture of that material when the canvas sets
/// itself up (white without one); it is not changed.
///
/// The canvas sets itself up on first use (a paint, `clear()` or a texture request), so `textureSize` can
/// be set after the component is added.
class PaintCanvas final : public Component {
public:
    /// Width and height of the paint when there is neither `textureSize` nor a base texture.
    static constexpr int kDefaultSize = 512;
    /// Largest width or height of the paint.
    static constexpr int kMaxSize = 8192;

    /// Size of the paint in pixels; (0, 0) takes the base texture's size. A base texture of another size is
    /// resampled (bilinear) to it. Read when the canvas sets itself up; a size outside 1..`kMaxSize` is
    /// reported and the base texture's size used.
    glm::ivec2 textureSize{0};

    /// Paints one stamp of `brush` centred at the hit's texture coordinate and applies the textures once.
    /// False, with nothing painted, when the hit's collider is not on this object, the hit carries no
    /// texture coordinate (it is not on a mesh collider), or the brush has no radius or no alpha.
    bool paint(const Brush& brush, const RaycastHit& hit);
    /// Paints one stamp at texture coordinate `uv` (repeated into 0..1 when the base texture repeats,
    /// clamped otherwise); stamps are cut at the texture's edges. False for a brush without radius or
    /// alpha, or a coordinate that is not finite.
    bool paintAt(const Brush& brush, const glm::vec2& uv);
    /// Removes all paint: the paint layer is transparent again and the base texture shows.
    void clear();

    /// The paint layer (RGBA32), row 0 at v = 0.
    const std::shared_ptr<Texture2D>& paintTexture();
    /// The base texture with the paint over it, as drawn.
    const std::shared_ptr<Texture2D>& paintedTexture();

private:
    void setUp();
    /// Writes base-and-paint into the painted texture for pixels x0..x1, y0..y1.
    void composite(int x0, int y0, int x1, int y1);

    std::shared_ptr<Texture2D> base_; // at the paint's size; null: white
    std::shared_ptr<Texture2D> paint_;
    std::shared_ptr<Texture2D> painted_;
};

} // namespace engine
