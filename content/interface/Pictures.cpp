/*
 * Paints small square sprites from signed distance shapes. Each picture function stacks coloured
 * shapes on a Canvas with fill and ends with paint, which runs the whole stack for each pixel, so
 * the first shape filled lies at the bottom and the order of the calls is part of the picture. The
 * shape helpers return closures that keep copies of their parameters, because paint calls them
 * after the helpers have returned. Nothing is cached: each call to a picture function paints a new
 * texture.
 */
#include "content/interface/Pictures.h"

#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <vector>

namespace content::Pictures {
namespace {

// Side length in pixels. The picture is 2 units wide, so one pixel is 2 / 128, about 0.016 units;
// details thinner than that fade.
constexpr int kSize = 128;
constexpr glm::vec4 kInk{0.25f, 0.18f, 0.14f, 1.0f};
constexpr glm::vec4 kWhite{1.0f};

/// A picture painted in layers: each layer gives, per point of [-1, 1]², a signed distance (negative
/// inside, in picture units) and a colour; edges are smoothed over about one pixel.
class Canvas {
public:
    using Shape = std::function<float(glm::vec2)>;

    void fill(const Shape& shape, const glm::vec4& colour) { layers_.push_back({shape, colour}); }

    engine::Sprite paint() const {
        std::vector<glm::vec4> pixels(static_cast<std::size_t>(kSize * kSize), glm::vec4(0.0f));
        const float pixel = 2.0f / static_cast<float>(kSize);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // Samples the pixel's centre: x = 0 gives -0.992 and x = 127 gives 0.992, so a
                // symmetric shape stays symmetric.
                const glm::vec2 p{(static_cast<float>(x) + 0.5f) * pixel - 1.0f,
                                  (static_cast<float>(y) + 0.5f) * pixel - 1.0f};
                glm::vec4 out(0.0f);
                for (const Layer& layer : layers_) {
                    // Turns the distance into coverage: 0.5 on the edge itself, 1 from half a
                    // pixel inside, 0 from half a pixel outside. This holds only if a shape's
                    // distance grows by about one per unit; a slower one gives a softer edge.
                    const float cover =
                        std::clamp(0.5f - layer.shape(p) / pixel, 0.0f, 1.0f) * layer.colour.a;
                    // Straight-alpha "over".
                    const float a = cover + out.a * (1.0f - cover);
                    // With no coverage so far the alpha is 0, and dividing by it would give NaN.
                    // Such pixels stay fully transparent, as the corners around a round picture
                    // do.
                    if (a > 0.0f) {
                        // The colour is kept unmultiplied, hence the division by a. White at 0.6
                        // over opaque gold with blue 0.22 gives alpha 1 and blue 0.6 + 0.22 * 0.4
                        // = 0.688.
                        const glm::vec3 rgb =
                            (glm::vec3(layer.colour) * cover + glm::vec3(out) * out.a * (1.0f - cover)) / a;
                        out = glm::vec4(rgb, a);
                    }
                }
                pixels[static_cast<std::size_t>(y * kSize + x)] = out;
            }
        }
        auto texture = std::make_shared<engine::Texture2D>(kSize, kSize);
        texture->wrapMode = engine::TextureWrapMode::Clamp;
        texture->setPixels(pixels);
        return {texture};
    }

private:
    struct Layer {
        Shape shape;
        glm::vec4 colour;
    };
    std::vector<Layer> layers_;
};

Canvas::Shape circle(glm::vec2 centre, float radius) {
    return [=](glm::vec2 p) { return glm::length(p - centre) - radius; };
}

// The width is centred on the radius: radius 0.88 and width 0.16 cover 0.80 to 0.96 from the
// centre.
Canvas::Shape ring(glm::vec2 centre, float radius, float width) {
    return [=](glm::vec2 p) { return std::abs(glm::length(p - centre) - radius) - width / 2.0f; };
}

/// A capsule from `a` to `b` of the given radius.
Canvas::Shape segment(glm::vec2 a, glm::vec2 b, float radius) {
    return [=](glm::vec2 p) {
        const glm::vec2 ab = b - a;
        // Projects p onto the line and clamps to the ends, which gives the round caps. The ends
        // must differ, since equal ones would divide by zero.
        const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
        return glm::length(p - (a + ab * t)) - radius;
    };
}

/// The part of a ring of `radius` between the angles `from` and `to` (radians), drawn `width` wide.
Canvas::Shape arc(glm::vec2 centre, float radius, float width, float from, float to) {
    return [=](glm::vec2 p) {
        const glm::vec2 d = p - centre;
        const float angle = std::atan2(d.y, d.x);
        // atan2 gives angles from -pi to pi, so `from` must not exceed `to` and an arc cannot run
        // across the seam at pi.
        if (angle >= from && angle <= to) {
            return std::abs(glm::length(d) - radius) - width / 2.0f;
        }
        // Beyond the span the distance is taken to the nearer end point, which closes the arc with
        // round caps.
        const glm::vec2 a = centre + radius * glm::vec2(std::cos(from), std::sin(from));
        const glm::vec2 b = centre + radius * glm::vec2(std::cos(to), std::sin(to));
        return std::min(glm::length(p - a), glm::length(p - b)) - width / 2.0f;
    };
}

Canvas::Shape ellipse(glm::vec2 centre, glm::vec2 radii) {
    return [=](glm::vec2 p) {
        const glm::vec2 q = (p - centre) / radii;
        // Only an approximate distance: the scaled length is brought back to picture units by the
        // smaller radius. The outline is exact, but the edge is softer at the ends of the long
        // axis; radii 0.2 and 0.34 blur it there over about 1.7 pixels.
        return (glm::length(q) - 1.0f) * std::min(radii.x, radii.y);
    };
}

/// A four-pointed sparkle.
Canvas::Shape sparkle(glm::vec2 centre, float size) {
    return [=](glm::vec2 p) {
        const glm::vec2 q = glm::abs(p - centre) / size;
        // The outline is where the two square roots add up to 1. It reaches `size` along the axes
        // but only a quarter of it in both x and y on the diagonal, which pinches the sides
        // inwards.
        return (std::sqrt(q.x) + std::sqrt(q.y) - 1.0f) * size * 0.5f;
    };
}

} // namespace

engine::Sprite coin() {
    Canvas c;
    // The darker disc sits 0.06 lower than the gold one painted over it, so only a crescent shows
    // below as the coin's thickness.
    c.fill(circle({0.0f, -0.06f}, 0.92f), {0.72f, 0.50f, 0.12f, 1.0f});
    c.fill(circle({0.0f, 0.0f}, 0.92f), {0.98f, 0.78f, 0.22f, 1.0f});
    c.fill(ring({0.0f, 0.0f}, 0.72f, 0.08f), {0.85f, 0.60f, 0.15f, 1.0f});
    c.fill(sparkle({0.0f, 0.0f}, 0.45f), {1.0f, 0.93f, 0.60f, 1.0f});
    c.fill(circle({-0.38f, 0.42f}, 0.12f), {1.0f, 1.0f, 1.0f, 0.6f});
    return c.paint();
}

engine::Sprite emoji(bool happy) {
    Canvas c;
    c.fill(circle({0.0f, 0.0f}, 0.95f),
           happy ? glm::vec4(1.0f, 0.82f, 0.25f, 1.0f) : glm::vec4(0.95f, 0.42f, 0.30f, 1.0f));
    c.fill(ellipse({-0.32f, 0.22f}, {0.11f, 0.16f}), kInk);
    c.fill(ellipse({0.32f, 0.22f}, {0.11f, 0.16f}), kInk);
    if (happy) {
        // The angles lie evenly about -pi/2, the bottom of the circle, so the mouth curves up at
        // its ends. The frown uses the top of a circle centred lower down, evenly about pi/2.
        c.fill(arc({0.0f, -0.05f}, 0.5f, 0.12f, -2.6f, -0.54f), kInk);
        c.fill(circle({-0.6f, -0.15f}, 0.12f), {1.0f, 0.55f, 0.50f, 0.6f});
        c.fill(circle({0.6f, -0.15f}, 0.12f), {1.0f, 0.55f, 0.50f, 0.6f});
    } else {
        c.fill(arc({0.0f, -0.75f}, 0.45f, 0.12f, 0.6f, 2.54f), kInk);
        c.fill(segment({-0.55f, 0.55f}, {-0.18f, 0.42f}, 0.06f), kInk);
        c.fill(segment({0.55f, 0.55f}, {0.18f, 0.42f}, 0.06f), kInk);
    }
    return c.paint();
}

engine::Sprite badge(const glm::vec4& colour) {
    Canvas c;
    // The shade is opaque whatever the alpha of `colour`, so a translucent badge shows this darker
    // disc through its face.
    c.fill(circle({0.0f, -0.05f}, 0.92f), glm::vec4(glm::vec3(colour) * 0.7f, 1.0f));
    c.fill(circle({0.0f, 0.0f}, 0.9f), colour);
    c.fill(ring({0.0f, 0.0f}, 0.9f, 0.08f), {1.0f, 1.0f, 1.0f, 0.7f});
    return c.paint();
}

engine::Sprite selectionRing() {
    Canvas c;
    c.fill(ring({0.0f, 0.0f}, 0.88f, 0.16f), kWhite);
    return c.paint();
}

engine::Sprite stepPictogram(GroomingElementType type) {
    Canvas c;
    // A type without a case leaves the canvas empty and gives a fully transparent sprite.
    switch (type) {
    case GroomingElementType::Wash:
        // A drop: a circle with a point on top.
        c.fill(
            [](glm::vec2 p) {
                const float round = glm::length(p - glm::vec2(0.0f, -0.2f)) - 0.42f;
                // The sides of a wedge with its tip at y = 0.7; its half-width is half the height
                // below the tip, so 0.2 at y = 0.3.
                const float cone =
                    glm::dot(glm::vec2(std::abs(p.x), p.y - 0.7f), glm::normalize(glm::vec2(0.8f, 0.4f)));
                // max cuts the wedge off below y = -0.2, where it would go on widening, and min
                // joins the rest to the circle.
                return std::min(round, std::max(cone, -(p.y + 0.2f)));
            },
            kWhite);
        c.fill(circle({-0.15f, -0.3f}, 0.08f), {0.55f, 0.80f, 0.95f, 1.0f});
        break;
    case GroomingElementType::Dry:
        // Three lines of wind, curling at their ends.
        for (int i = 0; i < 3; ++i) {
            const float y = 0.35f - 0.35f * static_cast<float>(i);
            const float end = 0.3f - 0.15f * static_cast<float>(i % 2);
            c.fill(segment({-0.65f, y}, {end, y}, 0.07f), kWhite);
            // The curl's centre lies one radius above the line's end and its arc starts near
            // -pi/2, so it begins where the line stops. It then turns up the right side and back
            // over the top.
            c.fill(arc({end, y + 0.13f}, 0.13f, 0.13f, -1.6f, 2.5f), kWhite);
        }
        break;
    case GroomingElementType::Scissors:
        c.fill(ring({-0.3f, -0.45f}, 0.2f, 0.1f), kWhite);
        c.fill(ring({0.3f, -0.45f}, 0.2f, 0.1f), kWhite);
        // Each blade starts at one handle and leans to the other side, so the two cross near y =
        // 0.08.
        c.fill(segment({-0.2f, -0.27f}, {0.35f, 0.7f}, 0.08f), kWhite);
        c.fill(segment({0.2f, -0.27f}, {-0.35f, 0.7f}, 0.08f), kWhite);
        break;
    case GroomingElementType::Brush:
        c.fill(segment({-0.5f, -0.55f}, {0.15f, 0.2f}, 0.09f), kWhite);
        c.fill(ellipse({0.35f, 0.42f}, {0.3f, 0.24f}), {0.95f, 0.50f, 0.65f, 1.0f});
        c.fill(circle({0.35f, 0.42f}, 0.12f), {1.0f, 0.75f, 0.85f, 1.0f});
        break;
    }
    return c.paint();
}

engine::Sprite requestedLook(PetFace pet, const glm::vec4& coat, const glm::vec4& accent) {
    Canvas c;
    // Darker than the coat, so that ears set off from the head painted over them.
    const glm::vec4 shade{glm::vec3(coat) * 0.75f, 1.0f};
    const glm::vec4 muzzle{1.0f, 1.0f, 1.0f, 0.85f};
    c.fill(circle({0.0f, 0.0f}, 0.98f), {1.0f, 0.97f, 0.92f, 1.0f});
    switch (pet) {
    case PetFace::Dog:
        c.fill(ellipse({-0.52f, 0.42f}, {0.2f, 0.34f}), shade); // ears
        c.fill(ellipse({0.52f, 0.42f}, {0.2f, 0.34f}), shade);
        c.fill(circle({0.0f, -0.08f}, 0.58f), coat); // head
        c.fill(ellipse({0.0f, -0.3f}, {0.28f, 0.2f}), muzzle);
        c.fill(circle({-0.22f, 0.04f}, 0.08f), kInk);
        c.fill(circle({0.22f, 0.04f}, 0.08f), kInk);
        c.fill(ellipse({0.0f, -0.22f}, {0.09f, 0.06f}), kInk);
        break;
    case PetFace::Elephant:
        // Big round ears behind the head, pink inside, and a trunk curling up at its tip.
        c.fill(circle({-0.58f, 0.12f}, 0.38f), shade);
        c.fill(circle({0.58f, 0.12f}, 0.38f), shade);
        c.fill(circle({-0.62f, 0.1f}, 0.24f), {0.92f, 0.68f, 0.70f, 1.0f});
        c.fill(circle({0.62f, 0.1f}, 0.24f), {0.92f, 0.68f, 0.70f, 1.0f});
        c.fill(circle({0.0f, 0.1f}, 0.48f), coat);               // head
        c.fill(ellipse({-0.2f, -0.3f}, {0.05f, 0.12f}), kWhite); // tusks
        c.fill(ellipse({0.2f, -0.3f}, {0.05f, 0.12f}), kWhite);
        c.fill(segment({0.0f, -0.1f}, {0.0f, -0.62f}, 0.13f), coat);
        c.fill(segment({0.0f, -0.62f}, {0.16f, -0.78f}, 0.1f), coat);
        for (int i = 0; i < 3; ++i) {
            const float y = -0.28f - 0.13f * static_cast<float>(i);
            // The half-length of 0.07 plus the cap stays inside the trunk's radius of 0.13, so the
            // folds do not stick out.
            c.fill(segment({-0.07f, y}, {0.07f, y}, 0.012f), glm::vec4(glm::vec3(coat) * 0.6f, 1.0f));
        }
        c.fill(circle({-0.2f, 0.14f}, 0.07f), kInk);
        c.fill(circle({0.2f, 0.14f}, 0.07f), kInk);
        break;
    case PetFace::Cat: {
        // A big cat: round ears, dark stripes on the forehead and cheeks, a white muzzle.
        const glm::vec4 stripe{glm::vec3(coat) * 0.35f, 1.0f};
        const Canvas::Shape head = circle({0.0f, -0.05f}, 0.6f);
        const auto onHead = [&head](Canvas::Shape shape) {
            // max keeps only the part inside both shapes. The inner closure copies `head`, which
            // it needs: paint runs after this case's block, when the local `head` is gone.
            return [=](glm::vec2 p) { return std::max(shape(p), head(p)); };
        };
        c.fill(circle({-0.45f, 0.42f}, 0.2f), coat); // ears
        c.fill(circle({0.45f, 0.42f}, 0.2f), coat);
        c.fill(circle({-0.45f, 0.42f}, 0.1f), stripe);
        c.fill(circle({0.45f, 0.42f}, 0.1f), stripe);
        c.fill(head, coat);
        c.fill(onHead(segment({0.0f, 0.3f}, {0.0f, 0.55f}, 0.04f)), stripe);
        c.fill(onHead(segment({-0.13f, 0.35f}, {-0.1f, 0.55f}, 0.03f)), stripe);
        c.fill(onHead(segment({0.13f, 0.35f}, {0.1f, 0.55f}, 0.03f)), stripe);
        for (int i = 0; i < 2; ++i) {
            const float y = -0.05f - 0.16f * static_cast<float>(i);
            // The stripes start at x = -0.7, outside the head's edge near -0.6, and are clipped to
            // end exactly on its outline.
            c.fill(onHead(segment({-0.7f, y}, {-0.42f, y + 0.03f}, 0.035f)), stripe);
            c.fill(onHead(segment({0.7f, y}, {0.42f, y + 0.03f}, 0.035f)), stripe);
        }
        c.fill(circle({-0.13f, -0.3f}, 0.17f), kWhite); // muzzle
        c.fill(circle({0.13f, -0.3f}, 0.17f), kWhite);
        c.fill(ellipse({0.0f, -0.45f}, {0.12f, 0.08f}), kWhite);
        c.fill(ellipse({-0.22f, 0.05f}, {0.08f, 0.1f}), kInk);
        c.fill(ellipse({0.22f, 0.05f}, {0.08f, 0.1f}), kInk);
        c.fill(ellipse({0.0f, -0.17f}, {0.08f, 0.05f}), {0.85f, 0.45f, 0.45f, 1.0f}); // nose
        break;
    }
    }
    // A bow on the head and sparkles: the freshly groomed look.
    c.fill(ellipse({-0.13f, 0.55f}, {0.14f, 0.09f}), accent);
    c.fill(ellipse({0.13f, 0.55f}, {0.14f, 0.09f}), accent);
    c.fill(circle({0.0f, 0.55f}, 0.06f), glm::vec4(glm::vec3(accent) * 0.7f, 1.0f));
    c.fill(sparkle({0.68f, 0.62f}, 0.2f), {1.0f, 0.85f, 0.3f, 1.0f});
    c.fill(sparkle({-0.7f, -0.5f}, 0.14f), {1.0f, 0.85f, 0.3f, 1.0f});
    return c.paint();
}

} // namespace content::Pictures
