/*
 * Draws the requested look of each pet and checks the pictures by their pixels. Counts of pixels
 * close to a given colour show that coat, bow and stripes are present, and samples at a fixed
 * point tell the faces apart by shape. Pets are drawn first in different coats and then in one
 * shared coat, so that colour alone cannot account for the difference.
 */
#include "content/interface/Pictures.h"
#include "engine/render/Texture2D.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

using namespace content;

namespace {

// Indexed together with the faces array in the test, so the order is dog, elephant, cat.
constexpr glm::vec4 kCoats[] = {
    {0.93f, 0.85f, 0.70f, 1.0f}, {0.58f, 0.58f, 0.62f, 1.0f}, {0.90f, 0.55f, 0.22f, 1.0f}};
constexpr glm::vec4 kAccent{0.35f, 0.55f, 0.95f, 1.0f};

// Distance in RGB only; alpha is ignored. The tolerance allows for slight rounding of stored
// colours.
bool near(const glm::vec4& a, const glm::vec4& b) {
    return glm::length(glm::vec3(a) - glm::vec3(b)) < 0.03f;
}

int pixelsLike(const engine::Texture2D& picture, const glm::vec4& colour) {
    int count = 0;
    for (const glm::vec4& pixel : picture.getPixels()) {
        count += near(pixel, colour) ? 1 : 0;
    }
    return count;
}

/// The pixel at picture point (x, y) of [-1, 1]², y up.
glm::vec4 at(const engine::Texture2D& picture, float x, float y) {
    // Maps -1 to 0 and 0 to the middle, 128 for a size of 256. A value of 1 would give the size
    // itself, one past the last pixel, so points must stay below 1.
    const auto index = [](float v, int size) {
        return static_cast<int>((v + 1.0f) / 2.0f * static_cast<float>(size));
    };
    return picture.getPixel(index(x, picture.width()), index(y, picture.height()));
}

TEST(RequestPictures, EachPetShowsItsOwnFaceInItsCoat) {
    const Pictures::PetFace faces[] = {Pictures::PetFace::Dog, Pictures::PetFace::Elephant,
                                       Pictures::PetFace::Cat};
    std::vector<std::vector<glm::vec4>> pixels;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const engine::Sprite look = Pictures::requestedLook(faces[i], kCoats[i], kAccent);
        ASSERT_TRUE(look);
        EXPECT_GT(pixelsLike(*look.texture, kCoats[i]), 1500) << "the coat";
        EXPECT_GT(pixelsLike(*look.texture, kAccent), 100) << "the bow";
        pixels.push_back(look.texture->getPixels());
    }
    EXPECT_NE(pixels[0], pixels[1]);
    EXPECT_NE(pixels[1], pixels[2]);
    EXPECT_NE(pixels[0], pixels[2]);

    // Drawn in one coat, the faces still differ: only the elephant's trunk hangs below its face, only the cat
    // has dark stripes.
    const glm::vec4 coat = kCoats[1];
    // For this coat the stripe colour is about (0.20, 0.20, 0.22), far outside the tolerance
    // around the coat itself.
    const glm::vec4 stripe{glm::vec3(coat) * 0.35f, 1.0f};
    const engine::Sprite dog = Pictures::requestedLook(Pictures::PetFace::Dog, coat, kAccent);
    const engine::Sprite elephant = Pictures::requestedLook(Pictures::PetFace::Elephant, coat, kAccent);
    const engine::Sprite cat = Pictures::requestedLook(Pictures::PetFace::Cat, coat, kAccent);
    EXPECT_TRUE(near(at(*elephant.texture, 0.0f, -0.72f), coat));
    EXPECT_FALSE(near(at(*dog.texture, 0.0f, -0.72f), coat));
    EXPECT_FALSE(near(at(*cat.texture, 0.0f, -0.72f), coat));
    EXPECT_GT(pixelsLike(*cat.texture, stripe), 100);
    EXPECT_EQ(pixelsLike(*dog.texture, stripe), 0);
    EXPECT_EQ(pixelsLike(*elephant.texture, stripe), 0);
}

} // namespace
