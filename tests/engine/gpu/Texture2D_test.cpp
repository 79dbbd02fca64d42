/*
 * Writes known colours into small textures and reads them back through single pixels, whole
 * arrays, raw bytes and blended samples. Expected values come from the storage format, the wrap
 * mode and the distance between pixel centres, so each can be worked out by hand. Bad input is
 * checked through the captured log and through the pixels it must leave untouched. The last test
 * follows the version counter and the independence of a copy.
 */
#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"

#include <glm/gtc/epsilon.hpp>
#include <gtest/gtest.h>
#include <vector>

using namespace engine;

namespace {

// Compares component by component, and prints the actual colour because the bare boolean would not
// show it.
void expectNear(const glm::vec4& actual, const glm::vec4& expected, float epsilon = 1e-6f) {
    EXPECT_TRUE(glm::all(glm::epsilonEqual(actual, expected, epsilon)))
        << actual.x << " " << actual.y << " " << actual.z << " " << actual.w;
}

} // namespace

TEST(Texture2D, StoresPixelsInItsFormat) {
    struct Case {
        TextureFormat format;
        std::size_t bytesPerPixel;
        glm::vec4 written, read;
    };
    // In RGBA32, 0.5 * 255 = 127.5 is stored as 128, 0.2 becomes 51, and 1.5 and -1 are clamped to
    // 1 and 0. RGBAFloat keeps values outside 0 to 1. RFloat keeps red alone, so green and blue
    // read as 0 and alpha as 1.
    const Case cases[] = {
        {TextureFormat::RGBA32, 4, {0.5f, 1.5f, -1.0f, 0.2f}, {128 / 255.0f, 1.0f, 0.0f, 51 / 255.0f}},
        {TextureFormat::RGBAFloat, 16, {0.5f, 1.5f, -1.0f, 0.2f}, {0.5f, 1.5f, -1.0f, 0.2f}},
        {TextureFormat::RFloat, 4, {0.25f, 0.5f, 0.5f, 0.5f}, {0.25f, 0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        Texture2D texture(3, 2, c.format);
        EXPECT_EQ(texture.data().size(), 6 * c.bytesPerPixel);
        texture.setPixel(2, 1, c.written);
        expectNear(texture.getPixel(2, 1), c.read);
        const auto pixels = texture.getPixels();
        ASSERT_EQ(pixels.size(), 6u);
        // Pixel (2, 1) in a texture 3 wide has index 1 * 3 + 2 = 5.
        expectNear(pixels[5], c.read);
        expectNear(pixels[0], c.format == TextureFormat::RFloat ? glm::vec4(0, 0, 0, 1) : glm::vec4(0));
    }
    // RGBA32 bytes lie row by row from row 0, 4 per pixel.
    Texture2D texture(2, 2);
    texture.setPixel(1, 1, {1, 0, 0, 1});
    // Pixel (1, 1) starts at byte (1 * 2 + 1) * 4 = 12, which holds its red.
    EXPECT_EQ(texture.data()[12], std::byte{255});
}

TEST(Texture2D, CoordinatesOutsideFollowTheWrapModeOrAreRejected) {
    Texture2D texture(3, 1, TextureFormat::RGBAFloat);
    texture.setPixels(std::vector<glm::vec4>{glm::vec4(1), glm::vec4(2), glm::vec4(3)});
    // The texture starts out repeating: x = -1 wraps to 2 and x = 4 to 1, while any y lands on the
    // single row.
    EXPECT_EQ(texture.getPixel(-1, 0), glm::vec4(3));
    EXPECT_EQ(texture.getPixel(4, 5), glm::vec4(2));
    texture.wrapMode = TextureWrapMode::Clamp;
    EXPECT_EQ(texture.getPixel(-1, 0), glm::vec4(1));
    EXPECT_EQ(texture.getPixel(4, 5), glm::vec4(3));

    LogCapture log;
    // Writes don't wrap as reads do: a pixel outside, or an array of the wrong length, is logged
    // and changes nothing.
    texture.setPixel(3, 0, glm::vec4(9));
    texture.setPixels(std::vector<glm::vec4>(2));
    EXPECT_EQ(texture.getPixels(), (std::vector<glm::vec4>{glm::vec4(1), glm::vec4(2), glm::vec4(3)}));
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "Texture2D.setPixel: pixel (3, 0) is outside the texture of 3 x 1 pixels."));
    EXPECT_TRUE(log.contains(LogLevel::Error, "Texture2D.setPixels: 2 colours given for 3 pixels."));

    log.clear();
    Texture2D empty(0, 4);
    EXPECT_TRUE(log.contains(LogLevel::Error, "Texture2D: cannot make a texture of 0 x 4 pixels."));
    EXPECT_EQ(empty.getPixel(0, 0), glm::vec4(0));
    EXPECT_EQ(empty.getPixelBilinear(0.5f, 0.5f), glm::vec4(0));
}

TEST(Texture2D, BilinearSamplingBlendsNeighbouringPixelCentres) {
    // Red grows along x (0, 1), green along y (0, 1).
    Texture2D texture(2, 2, TextureFormat::RGBAFloat);
    texture.setPixels(std::vector<glm::vec4>{{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}});
    struct Case {
        TextureWrapMode wrap;
        float u, v;
        glm::vec4 expected;
    };
    // A coordinate maps to u * 2 - 0.5 in pixel centres. For u = 0.375 that is 0.25, a quarter of
    // the way from pixel 0 to pixel 1, hence red 0.25. With Repeat, u = 0 gives -0.5, halfway
    // between pixel 1 on the far side and pixel 0.
    const Case cases[] = {
        {TextureWrapMode::Clamp, 0.25f, 0.25f, {0, 0, 0, 1}},   // a pixel centre
        {TextureWrapMode::Clamp, 0.5f, 0.75f, {0.5f, 1, 0, 1}}, // between two centres
        {TextureWrapMode::Clamp, 0.375f, 0.5f, {0.25f, 0.5f, 0, 1}},
        {TextureWrapMode::Clamp, 0.0f, 1.0f, {0, 1, 0, 1}}, // edges clamp
        {TextureWrapMode::Clamp, -3.0f, 0.25f, {0, 0, 0, 1}},
        {TextureWrapMode::Repeat, 0.0f, 0.25f, {0.5f, 0, 0, 1}}, // edges blend with the far side
        {TextureWrapMode::Repeat, 1.25f, -0.75f, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.u << " " << c.v);
        texture.wrapMode = c.wrap;
        expectNear(texture.getPixelBilinear(c.u, c.v), c.expected);
    }
}

TEST(Texture2D, ApplyMarksChangesAndCopiesAreDeep) {
    Texture2D texture(2, 2);
    texture.name = "mask";
    texture.wrapMode = TextureWrapMode::Clamp;
    const auto version = texture.contentVersion();
    texture.setPixel(0, 0, glm::vec4(1));
    // Writing a pixel leaves the version alone; apply() moves it on by one.
    EXPECT_EQ(texture.contentVersion(), version);
    texture.apply();
    EXPECT_EQ(texture.contentVersion(), version + 1);

    auto copy = texture.copy();
    EXPECT_EQ(copy->name, "mask");
    EXPECT_EQ(copy->wrapMode, TextureWrapMode::Clamp);
    copy->setPixel(0, 0, glm::vec4(0));
    EXPECT_EQ(texture.getPixel(0, 0), glm::vec4(1));
    EXPECT_EQ(copy->getPixel(0, 0), glm::vec4(0));
}
