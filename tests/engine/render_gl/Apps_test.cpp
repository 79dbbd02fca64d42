/*
 * Runs the programs plumo-view and grooming-shop headless as separate processes and judges them
 * from outside, by exit status, printed output and the PNG they save. The model for the viewer is
 * written by the tests themselves into a temporary folder, which also receives the screenshots.
 * Since the exit code is asserted before the image is opened, a failing program shows its own
 * output instead of a missing file.
 */
#include "engine/assets/ImageLoader.h"
#include "support/Process.h"
#include "support/TestWorld.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using plumo::test::runProgram;

namespace {

/// Writes a glTF file of one red, double-sided square of side 2 facing +z, with its buffer next to it.
std::filesystem::path writeSquare(const std::filesystem::path& folder) {
    // The corners run counter-clockwise seen from +z, which glTF takes as the front side. Both
    // triangles, 0 1 2 and 0 2 3, keep that order.
    const std::vector<float> positions{-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    const std::vector<std::uint16_t> indices{0, 1, 2, 0, 2, 3};
    std::ofstream bin(folder / "square.bin", std::ios::binary);
    bin.write(reinterpret_cast<const char*>(positions.data()), std::streamsize(positions.size() * 4));
    bin.write(reinterpret_cast<const char*>(indices.data()), std::streamsize(indices.size() * 2));
    // The lengths must match the two writes above: 4 corners × 3 floats × 4 bytes = 48, then 6
    // indices × 2 bytes = 12, together 60. The indices therefore start at byte 48. Accessor 0 is
    // used as POSITION and accessor 1 as the indices, so their order here matters.
    const nlohmann::json gltf = {
        {"asset", {{"version", "2.0"}}},
        {"buffers", {{{"uri", "square.bin"}, {"byteLength", 60}}}},
        {"bufferViews",
         {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 48}},
          {{"buffer", 0}, {"byteOffset", 48}, {"byteLength", 12}}}},
        {"accessors",
         {{{"bufferView", 0},
           {"componentType", 5126},
           {"count", 4},
           {"type", "VEC3"},
           {"min", {-1, -1, 0}},
           {"max", {1, 1, 0}}},
          {{"bufferView", 1}, {"componentType", 5123}, {"count", 6}, {"type", "SCALAR"}}}},
        {"materials",
         {{{"doubleSided", true}, {"pbrMetallicRoughness", {{"baseColorFactor", {1.0, 0.0, 0.0, 1.0}}}}}}},
        {"meshes",
         {{{"primitives", {{{"attributes", {{"POSITION", 0}}}, {"indices", 1}, {"material", 0}}}}}}},
        {"nodes", {{{"mesh", 0}}}},
        {"scenes", {{{"nodes", {0}}}}},
        {"scene", 0},
    };
    // The temporary stream closes at the end of this statement, and `bin` closes on return, so
    // both files are complete before a caller starts the program.
    std::ofstream(folder / "square.gltf") << gltf.dump();
    return folder / "square.gltf";
}

TEST(PlumoViewApp, FramesTheModelAndSavesTheLastFrame) {
    plumo::test::TempDir dir;
    const auto model = writeSquare(dir.path());
    const auto shot = dir.path() / "view.png";
    const auto r = runProgram("plumo-view",
                              {model.string(), "--headless", "--frames", "2", "--screenshot", shot.string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto image = engine::ImageLoader::loadPng(shot);
    ASSERT_TRUE(image) << image.error();
    ASSERT_EQ(image.value()->width(), 540);
    ASSERT_EQ(image.value()->height(), 960);
    // The centre of the 540 × 960 image, which the framed square has to cover.
    const glm::vec4 middle = image.value()->getPixel(270, 480);
    EXPECT_GT(middle.r, 0.6f); // lit, not only ambient: a mesh without normals is shaded flat
    EXPECT_LT(middle.g, 0.05f);
    EXPECT_LT(middle.b, 0.05f);
}

TEST(PlumoViewApp, FilesThatCannotBeLoadedAreReportedWithStatus1) {
    plumo::test::TempDir dir;
    std::ofstream(dir.path() / "broken.gltf") << "{ not json";
    // The first file is never created and the second is not valid JSON, so both a failed open and
    // a failed parse must end in the same message and status.
    for (const auto& file : {dir.path() / "missing.glb", dir.path() / "broken.gltf"}) {
        const auto r = runProgram("plumo-view", {file.string(), "--headless"});
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("error: cannot load " + file.string()), std::string::npos) << r.output;
    }
    // Without a model argument the status is 2, which keeps wrong usage apart from a file that
    // fails to load.
    EXPECT_EQ(runProgram("plumo-view", {}).exitCode, 2);
}

TEST(GroomingShopApp, ScreenshotSavesTheLastHeadlessFrame) {
    plumo::test::TempDir dir;
    const auto shot = dir.path() / "shop.png";
    // The data directory lies inside the temporary folder, so the run does not depend on data from
    // an earlier one.
    const auto r =
        runProgram("grooming-shop", {"--headless", "--frames", "3", "--data-dir",
                                     (dir.path() / "data").string(), "--screenshot", shot.string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto image = engine::ImageLoader::loadPng(shot);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image.value()->width(), 540);
    EXPECT_EQ(image.value()->height(), 960);
}

} // namespace
