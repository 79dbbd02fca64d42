/*
 * Feeds PNG bytes to the image loader and checks success and failure. One test writes a two-by-two
 * picture to a temporary directory, loads it by path and compares its pixels; the other tries a
 * missing path and several damaged buffers, checking the error kind and, for the buffers, the
 * message. Both rest on the bytes of kTinyPng, so the cuts at 33 and 40 bytes must match its
 * layout.
 */
#include "TestImages.h"
#include "engine/assets/ImageLoader.h"
#include "support/TestWorld.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace engine;
using ::testing::HasSubstr;

namespace {

void write(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary, so the file is closed when this statement ends and can be read
    // back at once.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(ImageLoader, LoadsAPngWithItsBottomRowAsRowZero) {
    plumo::test::TempDir dir;
    write(dir.path() / "swatch.png", kTinyPng);
    auto texture = ImageLoader::loadPng(dir.path() / "swatch.png");
    ASSERT_TRUE(texture) << texture.error();
    const Texture2D& t = *texture.value();
    EXPECT_EQ(t.name, "swatch");
    ASSERT_EQ(t.width(), 2);
    ASSERT_EQ(t.height(), 2);
    EXPECT_EQ(t.format(), TextureFormat::RGBA32);
    // PNG stores the top row first, so the file's first row lands at y = 1.
    EXPECT_EQ(t.getPixel(0, 1), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(t.getPixel(1, 1), glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(t.getPixel(0, 0), glm::vec4(0, 0, 1, 1));
    // White stays 1 beside an alpha of 128/255, so colour is not multiplied by alpha.
    EXPECT_EQ(t.getPixel(1, 0), glm::vec4(1, 1, 1, 128.0f / 255.0f));
}

TEST(ImageLoader, BrokenImagesFailWithAReason) {
    plumo::test::TempDir dir;
    auto missing = ImageLoader::loadPng(dir.path() / "none.png");
    EXPECT_EQ(missing.kind(), StorageError::Missing);

    // Signature and header take 8 + 25 = 33 bytes, so 40 stops seven bytes into the next chunk,
    // before its type is complete.
    const std::vector<std::uint8_t> truncated(kTinyPng.begin(), kTinyPng.begin() + 40);
    const std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    // The header, then a chunk that claims two gigabytes: refused before anything is reserved for it.
    std::vector<std::uint8_t> oversizedChunk(kTinyPng.begin(), kTinyPng.begin() + 33);
    // The big-endian length is 0x7fffffff, yet six data bytes follow the type.
    const std::uint8_t claim[] = {0x7f, 0xff, 0xff, 0xff, 'I', 'D', 'A', 'T', 0x78, 0x9c, 0x63, 0xf8, 0, 0};
    oversizedChunk.insert(oversizedChunk.end(), std::begin(claim), std::end(claim));
    EXPECT_THAT(ImageLoader::decode(oversizedChunk, "broken").error(),
                HasSubstr("a chunk runs past the end of the file"));
    for (const auto& bytes : {std::vector<std::uint8_t>{}, truncated, text, oversizedChunk}) {
        auto result = ImageLoader::decode(bytes, "broken");
        EXPECT_EQ(result.kind(), StorageError::Unreadable);
        EXPECT_THAT(result.error(), HasSubstr("The image \"broken\" cannot be read: "));
    }
}

} // namespace
