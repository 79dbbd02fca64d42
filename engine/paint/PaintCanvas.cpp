/*
 * Stamps a soft round brush into a paint layer pixel by pixel and keeps a second texture, that
 * layer blended over the base, in step with it. A hit is checked, its coordinate brought into
 * 0..1, and the pixels the stamp can reach are blended into the layer; the same rectangle is then
 * blended again for display. A lazy set-up fixes one size for base, layer and result, so a pixel
 * index means the same place in each. Code that changes the layer has to composite the touched
 * pixels afterwards, or the drawn texture keeps the old ones.
 */
#include "engine/paint/PaintCanvas.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/paint/Brush.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

/// `top` over `bottom`, straight (not premultiplied) alpha.
glm::vec4 over(const glm::vec4& top, const glm::vec4& bottom) {
    // Two half-covering layers add up to 0.5 + 0.5 * 0.5 = 0.75, so repeated stamps build up
    // towards full cover without passing it.
    const float alpha = top.a + bottom.a * (1.0f - top.a);
    if (alpha <= 0.0f) {
        return glm::vec4(0.0f);
    }
    // Straight colours are weighted by their alpha and divided by the result's alpha; the early
    // return above keeps that divisor from being zero.
    const glm::vec3 rgb = (glm::vec3(top) * top.a + glm::vec3(bottom) * bottom.a * (1.0f - top.a)) / alpha;
    return {rgb, alpha};
}

/// Cover of a brush at `distance` from its centre, both in UV units: full inside the hard core, falling
/// smoothly to 0 at the radius.
float falloff(const Brush& brush, float distance) {
    const float t = distance / brush.radius;
    const float hardness = std::clamp(brush.hardness, 0.0f, 1.0f);
    if (t <= hardness) {
        return 1.0f;
    }
    if (t >= 1.0f) {
        return 0.0f;
    }
    // A hardness of 1 has returned by now, so the divisor is above zero. With radius 0.05,
    // hardness 0.5 and distance 0.0375, t is 0.75, s is 0.5 and the cover is 0.5.
    const float s = (t - hardness) / (1.0f - hardness);
    return 1.0f - s * s * (3.0f - 2.0f * s);
}

} // namespace

bool PaintCanvas::paint(const Brush& brush, const RaycastHit& hit) {
    if (!hit.collider || &hit.collider->gameObject() != &gameObject() || hit.triangleIndex < 0) {
        return false;
    }
    return paintAt(brush, hit.textureCoord);
}

bool PaintCanvas::paintAt(const Brush& brush, const glm::vec2& uv) {
    // The comparisons are negated so that a NaN radius or alpha is refused as well. Returning
    // before the set-up means a refused stamp creates no textures.
    if (!(brush.radius > 0.0f) || !(brush.color.a > 0.0f) || !std::isfinite(uv.x) || !std::isfinite(uv.y)) {
        return false;
    }
    setUp();
    const bool repeat = base_ && base_->wrapMode == TextureWrapMode::Repeat;
    // Taking off the floor wraps both ways: 1.25 becomes 0.25 and -0.25 becomes 0.75.
    const glm::vec2 centre = repeat ? uv - glm::floor(uv) : glm::clamp(uv, 0.0f, 1.0f);
    const glm::vec2 size(paint_->width(), paint_->height());
    const glm::vec2 halfPixel = 0.5f / size;
    // Pixels whose square the stamp's circle reaches.
    const glm::ivec2 low = glm::max(glm::ivec2(glm::floor((centre - brush.radius) * size)), glm::ivec2(0));
    // For a 512-pixel side, centre 0.5 and radius 0.05 the range is 230 to 281; the limits keep it
    // inside the texture.
    const glm::ivec2 high = glm::min(glm::ivec2(glm::floor((centre + brush.radius) * size)),
                                     glm::ivec2(paint_->width() - 1, paint_->height() - 1));
    const glm::vec4 color = glm::clamp(brush.color, 0.0f, 1.0f);
    bool painted = false;
    for (int y = low.y; y <= high.y; ++y) {
        for (int x = low.x; x <= high.x; ++x) {
            // Distance from the centre to the pixel's square, so the pixel under the hit is always covered.
            const glm::vec2 pixelCentre = (glm::vec2(x, y) + 0.5f) / size;
            const float distance = glm::length(glm::max(glm::abs(centre - pixelCentre) - halfPixel, 0.0f));
            const float cover = color.a * falloff(brush, distance);
            if (cover <= 0.0f) {
                continue;
            }
            paint_->setPixel(x, y, over({glm::vec3(color), cover}, paint_->getPixel(x, y)));
            painted = true;
        }
    }
    if (!painted) {
        return false;
    }
    composite(low.x, low.y, high.x, high.y);
    paint_->apply();
    painted_->apply();
    return true;
}

void PaintCanvas::clear() {
    setUp();
    std::fill(paint_->data().begin(), paint_->data().end(), std::byte{0});
    composite(0, 0, paint_->width() - 1, paint_->height() - 1);
    paint_->apply();
    painted_->apply();
}

const std::shared_ptr<Texture2D>& PaintCanvas::paintTexture() {
    setUp();
    return paint_;
}

const std::shared_ptr<Texture2D>& PaintCanvas::paintedTexture() {
    setUp();
    return painted_;
}

void PaintCanvas::setUp() {
    // The paint layer doubles as the set-up mark, so a later change of `textureSize` or of the
    // material is not picked up.
    if (paint_) {
        return;
    }
    Renderer* renderer = getComponent<Renderer>();
    const std::shared_ptr<Material> material = renderer ? renderer->sharedMaterial() : nullptr;
    std::shared_ptr<Texture2D> base = material ? material->mainTexture() : nullptr;
    // An empty texture counts as none; otherwise the size could become 0, and other code divides
    // by it.
    if (base && (base->width() < 1 || base->height() < 1)) {
        base.reset();
    }
    glm::ivec2 size = base ? glm::min(glm::ivec2(base->width(), base->height()), glm::ivec2(kMaxSize))
                           : glm::ivec2(kDefaultSize);
    if (textureSize != glm::ivec2(0)) {
        if (glm::all(glm::greaterThanEqual(textureSize, glm::ivec2(1))) &&
            glm::all(glm::lessThanEqual(textureSize, glm::ivec2(kMaxSize)))) {
            size = textureSize;
        } else {
            Log::error(
                fmt::format("PaintCanvas '{}': texture size {} x {} is outside 1 to {}; {} x {} is used.",
                            name(), textureSize.x, textureSize.y, kMaxSize, size.x, size.y));
        }
    }
    // `composite` reads the base with the paint's pixel indices, so the sizes have to match. The
    // samples, taken at pixel centres, go into a new texture, which leaves the material's own one
    // as it was.
    if (base && (base->width() != size.x || base->height() != size.y)) {
        auto resampled = std::make_shared<Texture2D>(size.x, size.y);
        for (int y = 0; y < size.y; ++y) {
            for (int x = 0; x < size.x; ++x) {
                resampled->setPixel(x, y,
                                    base->getPixelBilinear((static_cast<float>(x) + 0.5f) / size.x,
                                                           (static_cast<float>(y) + 0.5f) / size.y));
            }
        }
        resampled->wrapMode = base->wrapMode;
        base = std::move(resampled);
    }
    base_ = std::move(base);
    paint_ = std::make_shared<Texture2D>(size.x, size.y);
    paint_->name = name() + " Paint";
    painted_ = std::make_shared<Texture2D>(size.x, size.y);
    painted_->name = name() + " Painted";
    if (base_) {
        paint_->wrapMode = painted_->wrapMode = base_->wrapMode;
        painted_->filterMode = base_->filterMode;
    }
    composite(0, 0, size.x - 1, size.y - 1);
    if (material) {
        renderer->material()->setMainTexture(painted_);
    }
}

void PaintCanvas::composite(int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const glm::vec4 base = base_ ? base_->getPixel(x, y) : glm::vec4(1.0f);
            painted_->setPixel(x, y, over(paint_->getPixel(x, y), base));
        }
    }
}

} // namespace engine
