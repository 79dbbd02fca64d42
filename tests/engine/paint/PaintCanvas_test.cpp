/*
 * Stamps brushes onto a textured quad and inspects the two textures a PaintCanvas offers: one
 * holding the paint alone on a clear ground, and one with that paint blended over the base
 * texture. A stamp arrives either as a ray hit, whose texture coordinate places it, or directly as
 * a coordinate. The version counters tell whether a call changed anything, and the original
 * material is checked to stay unpainted. Brush radii are in texture coordinates, so 0.1 covers 1.6
 * pixels of a 16-pixel texture.
 */
#include "engine/core/GameObject.h"
#include "engine/paint/Brush.h"
#include "engine/paint/PaintCanvas.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <limits>

using namespace engine;

namespace {

const glm::vec4 kBlue(0, 0, 1, 1);
const glm::vec4 kRed(1, 0, 0, 1);
const glm::vec4 kClear(0);

// Gives each test a fresh pet at z = 5 with a canvas on it. The members are built in the order
// they are declared, so the quad must come before the canvas and the material.
class PaintCanvasTest : public plumo::test::TestWorld {
protected:
    /// A quad spanning -1..1 in the xy plane at z = `depth`, UV0 = ((x + 1) / 2, (y + 1) / 2), drawn with a
    /// lit material over a 16 x 16 blue texture, with a mesh collider.
    static GameObject& quad(const std::string& name, float depth) {
        auto mesh = std::make_shared<Mesh>("quad");
        mesh->setVertices({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}});
        mesh->setUVs(0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        // This winding makes the triangle normals point to -z, towards the rays that hitAt sends
        // along +z.
        const std::vector<int> triangles{0, 2, 1, 0, 3, 2};
        mesh->setTriangles(triangles);
        GameObject& object = GameObject::create(name);
        object.transform().setPosition({0, 0, depth});
        object.addComponent<MeshFilter>().setSharedMesh(mesh);
        auto texture = std::make_shared<Texture2D>(16, 16);
        texture->setPixels(std::vector<glm::vec4>(16 * 16, kBlue));
        auto material = std::make_shared<Material>(std::string(Material::kLit));
        material->setMainTexture(texture);
        object.addComponent<MeshRenderer>().setSharedMaterial(material);
        object.addComponent<MeshCollider>();
        return object;
    }

    /// The hit of a ray along +z through the world point (x, y).
    static RaycastHit hitAt(float x, float y) {
        // Starts at z = 0 and reports the nearest hit, so of two quads in line the one with the
        // smaller depth is returned.
        const auto hit = Physics::raycast(Ray({x, y, 0}, {0, 0, 1}), 20.0f);
        EXPECT_TRUE(hit);
        // A miss has already failed the expectation above; the empty hit avoids reading an
        // optional without a value.
        return hit.value_or(RaycastHit{});
    }

    GameObject& pet = quad("Pet", 5.0f);
    PaintCanvas& canvas = pet.addComponent<PaintCanvas>();
    // Fetched before any paint is applied, to compare with what the renderer draws later.
    const std::shared_ptr<Material> original = pet.getComponent<MeshRenderer>()->sharedMaterial();
};

/// Which pixels of a texture have this colour, as a 16-character row per texture row, top row first.
std::string rows(const Texture2D& texture, const glm::vec4& color) {
    std::string out;
    // Row 0 is the bottom of the texture, so counting down makes the text look like the picture.
    for (int y = texture.height() - 1; y >= 0; --y) {
        for (int x = 0; x < texture.width(); ++x) {
            // Exact comparison works for the colours used here, as 0 and 1 survive 8-bit storage
            // unchanged.
            out += texture.getPixel(x, y) == color ? '#' : '.';
        }
        out += '\n';
    }
    return out;
}

TEST_F(PaintCanvasTest, PaintsTheBrushColourAtTheHitsTextureCoordinate) {
    const Brush brush{kRed, 0.1f, 1.0f};
    // Both versions are read before painting, so one stamp can be shown to raise each by exactly
    // one.
    const std::uint64_t paintVersion = canvas.paintTexture()->contentVersion();
    const std::uint64_t paintedVersion = canvas.paintedTexture()->contentVersion();

    // World (-0.4375, 0.5625) is UV (4.5 / 16, 12.5 / 16), the centre of pixel (4, 12); the stamp reaches the
    // pixels whose square lies within 0.1 (1.6 pixels) of it.
    const RaycastHit hit = hitAt(-0.4375f, 0.5625f);
    ASSERT_EQ(hit.collider.get(), pet.getComponent<MeshCollider>());
    EXPECT_TRUE(canvas.paint(brush, hit));
    // Seen from the centre, the square of pixel (2, 13) is nearest at 1.5 and 0.5 pixels, a
    // distance of 1.58, which is within 1.6. That of the corner pixel (2, 14) is nearest at 1.5
    // and 1.5, a distance of 2.12, so the corners stay empty.
    const std::string stamp = "................\n"
                              "...###..........\n"
                              "..#####.........\n"
                              "..#####.........\n"
                              "..#####.........\n"
                              "...###..........\n"
                              "................\n"
                              "................\n"
                              "................\n"
                              "................\n"
                              "................\n"
                              "................\n"
                              "................\n"
                              "................\n"
                              "................\n"
                              "................\n";
    EXPECT_EQ(rows(*canvas.paintTexture(), kRed), stamp);
    // Pixel (12, 4) is the stamp's centre with x and y swapped, so mixed-up axes would show here.
    EXPECT_EQ(canvas.paintTexture()->getPixel(12, 4), kClear);
    EXPECT_EQ(rows(*canvas.paintedTexture(), kRed), stamp);
    EXPECT_EQ(canvas.paintedTexture()->getPixel(12, 4), kBlue);
    EXPECT_EQ(canvas.paintTexture()->contentVersion(), paintVersion + 1);
    EXPECT_EQ(canvas.paintedTexture()->contentVersion(), paintedVersion + 1);

    // The renderer draws the painted texture through its own material; the shared one keeps the base.
    const auto drawn = pet.getComponent<MeshRenderer>()->sharedMaterial();
    EXPECT_NE(drawn, original);
    EXPECT_EQ(drawn->mainTexture(), canvas.paintedTexture());
    EXPECT_EQ(original->mainTexture()->getPixel(4, 12), kBlue);
}

TEST_F(PaintCanvasTest, RefusesHitsAndBrushesThatCannotPaint) {
    // Stands in front of the pet, so the ray through the middle hits this quad first.
    GameObject& other = quad("Other", 3.0f);
    const Brush brush{kRed, 0.1f, 1.0f};
    const std::uint64_t version = canvas.paintedTexture()->contentVersion();

    const RaycastHit onOther = hitAt(0, 0);
    ASSERT_EQ(onOther.collider.get(), other.getComponent<MeshCollider>());
    // A hit on another object's collider is refused even though it carries a usable coordinate.
    EXPECT_FALSE(canvas.paint(brush, onOther));
    RaycastHit withoutUV;
    withoutUV.collider = pet.getComponent<MeshCollider>(); // as on a sphere, box or capsule: no triangle
    EXPECT_FALSE(canvas.paint(brush, withoutUV));
    EXPECT_FALSE(canvas.paint(brush, RaycastHit{}));

    other.transform().setPosition({0, 0, 10}); // behind the pet now
    const RaycastHit onPet = hitAt(0, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A brush without radius, with a fully transparent colour or with a radius that is not a
    // number has nothing to paint.
    for (const Brush& useless :
         {Brush{kRed, 0.0f, 1.0f}, Brush{{1, 0, 0, 0}, 0.1f, 1.0f}, Brush{kRed, nan, 1.0f}}) {
        EXPECT_FALSE(canvas.paint(useless, onPet));
    }
    EXPECT_FALSE(canvas.paintAt(brush, {nan, 0.5f}));
    // Refused calls must not raise the version, which would report a change that never happened.
    EXPECT_EQ(canvas.paintedTexture()->contentVersion(), version);
    EXPECT_EQ(rows(*canvas.paintTexture(), kClear), rows(Texture2D(16, 16), kClear));
    // The same hit works with a proper brush, which shows that the refusals above came from the
    // brushes.
    EXPECT_TRUE(canvas.paint(brush, onPet));
}

TEST_F(PaintCanvasTest, SoftStampsFadeTowardsTheirRimAndStrokesBuildUp) {
    // Half-transparent red with a radius of 0.25, or 4 pixels, and a last value of 0, which lets
    // the stamp fade from its centre outwards.
    const Brush dab{{1, 0, 0, 0.5f}, 0.25f, 0.0f};
    ASSERT_TRUE(canvas.paintAt(dab, {0.5f, 0.5f}));
    // Holds on to the texture across both stamps; the reads after the second one rely on the
    // canvas painting into this same object.
    const Texture2D& paint = *canvas.paintTexture();
    // One and a half steps of an 8-bit channel, to allow for rounding.
    constexpr float kStep = 1.5f / 255.0f;
    EXPECT_NEAR(paint.getPixel(8, 8).a, 0.5f, kStep) << "full cover at the centre";
    // The stamp's centre lies on the corner shared by pixels 7 and 8, so pixel 10 begins 2 of the
    // 4 pixels away. Pixel 13 begins 5 away, outside the stamp.
    const float halfway = paint.getPixel(10, 8).a; // about half the radius away
    EXPECT_GT(halfway, 0.05f);
    EXPECT_LT(halfway, 0.45f);
    EXPECT_EQ(paint.getPixel(13, 8).a, 0.0f) << "beyond the radius";
    // The fade is held in alpha alone, and the colour stays pure red where the cover is thin.
    EXPECT_EQ(glm::vec3(paint.getPixel(10, 8)), glm::vec3(1, 0, 0));
    const glm::vec4 mixed = canvas.paintedTexture()->getPixel(8, 8);
    // Half red over opaque blue gives 0.5 of each, and the result stays opaque.
    EXPECT_NEAR(mixed.r, 0.5f, kStep);
    EXPECT_NEAR(mixed.b, 0.5f, kStep);
    EXPECT_EQ(mixed.a, 1.0f);

    ASSERT_TRUE(canvas.paintAt(dab, {0.5f, 0.5f}));
    // The second stamp covers half of what the first left open: 0.5 + 0.5 * (1 - 0.5) = 0.75. Two
    // roundings double the tolerance.
    EXPECT_NEAR(paint.getPixel(8, 8).a, 0.75f, 2 * kStep);
    EXPECT_GT(paint.getPixel(10, 8).a, halfway);
}

TEST_F(PaintCanvasTest, ClearRemovesAllPaint) {
    ASSERT_TRUE(canvas.paint(Brush{kRed, 0.3f, 0.5f}, hitAt(0.2f, -0.3f)));
    const std::uint64_t version = canvas.paintedTexture()->contentVersion();
    canvas.clear();
    EXPECT_EQ(rows(*canvas.paintTexture(), kClear), rows(Texture2D(16, 16), kClear));
    // The blended texture returns to the base colour exactly, with nothing left of the soft stamp.
    EXPECT_EQ(canvas.paintedTexture()->getPixels(), std::vector<glm::vec4>(16 * 16, kBlue));
    // Clearing counts as a single change, however many pixels it touches.
    EXPECT_EQ(canvas.paintedTexture()->contentVersion(), version + 1);
}

TEST_F(PaintCanvasTest, TakesItsSizeFromTheBaseTextureOrItsSetting) {
    // Set before this test first asks for a texture. Unequal sides would reveal a swapped width
    // and height.
    canvas.textureSize = {32, 8};
    EXPECT_EQ(canvas.paintTexture()->width(), 32);
    EXPECT_EQ(canvas.paintTexture()->height(), 8);
    EXPECT_EQ(canvas.paintedTexture()->getPixels(), std::vector<glm::vec4>(32 * 8, kBlue))
        << "base resampled";

    // This object has no renderer, and so no base texture to take a size or a colour from.
    auto& bare = GameObject::create("Bare").addComponent<PaintCanvas>();
    EXPECT_EQ(bare.paintTexture()->width(), PaintCanvas::kDefaultSize);
    EXPECT_EQ(bare.paintedTexture()->getPixel(3, 3), glm::vec4(1)) << "white without a base texture";

    PaintCanvas& odd = quad("Odd", 8.0f).addComponent<PaintCanvas>();
    // One side out of range discards the whole setting: the valid 4 isn't kept, and both sides
    // come from the base texture.
    odd.textureSize = {-1, 4};
    EXPECT_EQ(odd.paintTexture()->width(), 16);
    EXPECT_TRUE(log.contains(
        LogLevel::Error, "PaintCanvas 'Odd': texture size -1 x 4 is outside 1 to 8192; 16 x 16 is used."));
}

} // namespace
