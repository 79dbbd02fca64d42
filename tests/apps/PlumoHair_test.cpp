/*
 * Runs plumo-view and plumo-hair as child processes on a generated head model and mane, and checks
 * exit codes, output text, the written assets and rendered pixels. The fixture writes both input
 * files to a temporary folder before a test body starts. From there view() turns a set of
 * arguments into a screenshot, and changedPixels() measures how much two screenshots differ. The
 * pixel checks rest on view() using the same model and frame count for each picture, so that the
 * hair argument is what varies between them.
 */
#include "PlumoGroomingTool/hair/HairContainer.h"
#include "PlumoGroomingTool/hair/HairCurveFile.h"
#include "engine/assets/ImageLoader.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/Texture2D.h"
#include "support/HairTestCurves.h"
#include "support/Process.h"
#include "support/TestWorld.h"

#include <fstream>
#include <gtest/gtest.h>

using plumo::test::runProgram;

namespace {

/// A skinned head model and a mane of curves grown from the back of its upper half, written as a `.hair`
/// file.
class HairAppsTest : public ::testing::Test {
protected:
    // `dir` is a member, so its folder already exists when this body writes into it through
    // model() and curves(). The 12 and the 0.003f used below come back as pointsPerStrand and
    // strandsWidth in the first test, so they have to change together.
    HairAppsTest() {
        plumo::test::writeSkinnedHeadGlb(model());
        const auto sphere = engine::MeshPrimitives::sphere(0.5f, 32, 16);
        const auto mane = plumo::test::maneFromMesh(
            *sphere, [](const glm::vec3& p) { return p.y > 0.2f && p.z > -0.1f; }, 12, 0.45f);
        EXPECT_TRUE(PlumoGroomingTool::HairCurveFile::saveHairFormat(mane, 0.003f, curves()));
    }

    std::filesystem::path model() const { return dir.path() / "head.glb"; }
    std::filesystem::path curves() const { return dir.path() / "mane.hair"; }

    /// plumo-view's headless frame of the model, with `extra` arguments; the image.
    std::shared_ptr<engine::Texture2D> view(const std::vector<std::string>& extra, const std::string& name) {
        const auto shot = dir.path() / name;
        std::vector<std::string> args{model().string(), "--headless", "--frames", "3",
                                      "--screenshot",   shot.string()};
        // The extra arguments follow the fixed ones, so an empty list gives the bare frame that
        // the others are compared with.
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = runProgram("plumo-view", args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        auto image = engine::ImageLoader::loadPng(shot);
        EXPECT_TRUE(image) << image.error();
        // EXPECT_TRUE records a failed load but lets the test go on, so callers can get null here
        // and have to check before they dereference.
        return image ? image.value() : nullptr;
    }

    plumo::test::TempDir dir;
};

/// Pixels of `hairy` that differ clearly from `bare`, in image rows from `fromRow` (0: the bottom row).
int changedPixels(const engine::Texture2D& bare, const engine::Texture2D& hairy, int fromRow = 0) {
    // Both images need the same size: the loops take their bounds from `bare` alone and read
    // `hairy` at the same coordinates.
    int changed = 0;
    for (int y = fromRow; y < bare.height(); ++y) {
        for (int x = 0; x < bare.width(); ++x) {
            const glm::vec4 d = bare.getPixel(x, y) - hairy.getPixel(x, y);
            // The channel differences are summed before the comparison, so 0.04 in each of the
            // three (0.12 in total) counts, while 0.09 in a single one does not. Alpha is ignored.
            changed += std::abs(d.r) + std::abs(d.g) + std::abs(d.b) > 0.1f ? 1 : 0;
        }
    }
    return changed;
}

TEST_F(HairAppsTest, ViewDrawsImportedCurvesAndStoredAssetsOnTheSkinnedModel) {
    const auto bare = view({}, "bare.png");
    const auto imported = view({"--hair", curves().string()}, "imported.png");
    ASSERT_TRUE(bare && imported);
    const int changed = changedPixels(*bare, *imported);
    EXPECT_GT(changed, bare->width() * bare->height() / 50) << "the strips cover a good part of the frame";
    // The mane hangs from the upper half of the head: nothing is drawn below the middle of the head's lower
    // half (the head's centre is the frame's centre).
    const int belowMane = bare->height() / 2 - bare->height() / 14;
    // changedPixels counts from a row upwards, so subtracting its result from the full count
    // leaves the rows below. With a height of 768, belowMane is 384 - 54 = 330 and the difference
    // covers rows 0 to 329.
    EXPECT_LT(changed - changedPixels(*bare, *imported, belowMane), changed / 100)
        << "strips below the mane: the curves were bound to the wrong places";

    const auto asset = dir.path() / "mane.plumohair";
    const auto r =
        runProgram("plumo-hair", {"import", curves().string(), model().string(), "-o", asset.string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    PlumoGroomingTool::HairContainer container;
    ASSERT_TRUE(container.loadFromFile(asset));
    EXPECT_TRUE(container.isSkinned);
    EXPECT_EQ(container.pointsPerStrand, 12);
    EXPECT_FLOAT_EQ(container.strandsWidth, 0.003f);
    const auto stored = view({"--hair", asset.string()}, "stored.png");
    ASSERT_TRUE(stored);
    EXPECT_LT(changedPixels(*imported, *stored), changed / 20) << "the stored asset draws the same hair";

    const auto fixed = dir.path() / "fixed.plumohair";
    ASSERT_EQ(runProgram("plumo-hair", {"import", curves().string(), model().string(), "-o", fixed.string(),
                                        "--dont-skin", "--width", "0.002"})
                  .exitCode,
              0);
    // The same container is loaded a second time, so these checks also need loadFromFile to
    // replace the skinned flag and the 0.003 width of the first asset.
    ASSERT_TRUE(container.loadFromFile(fixed));
    EXPECT_FALSE(container.isSkinned);
    EXPECT_FLOAT_EQ(container.strandsWidth, 0.002f);
}

TEST_F(HairAppsTest, BadFilesExitWithStatus1AndBadArgumentsWith2) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a child process opens the file.
    std::ofstream(dir.path() / "garbage.hair") << "HAIRgarbage";
    for (const auto& file : {dir.path() / "missing.hair", dir.path() / "garbage.hair"}) {
        SCOPED_TRACE(file.string());
        const auto viewed =
            runProgram("plumo-view", {model().string(), "--headless", "--hair", file.string()});
        EXPECT_EQ(viewed.exitCode, 1) << viewed.output;
        EXPECT_NE(viewed.output.find("error: cannot load the hair"), std::string::npos) << viewed.output;
        const auto imported = runProgram(
            "plumo-hair", {"import", file.string(), model().string(), "-o", (dir.path() / "x").string()});
        EXPECT_EQ(imported.exitCode, 1) << imported.output;
    }
    const auto noModel = runProgram(
        "plumo-hair", {"import", curves().string(), (dir.path() / "none.glb").string(), "-o", "x.plumohair"});
    EXPECT_EQ(noModel.exitCode, 1) << noModel.output;
    // The third case names files that exist and lacks nothing but -o, so its status 2 has to come
    // from the arguments and not from loading.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"import"}, {"import", curves().string(), model().string()}, {"export"}}) {
        EXPECT_EQ(runProgram("plumo-hair", args).exitCode, 2);
    }
    EXPECT_EQ(runProgram("plumo-hair", {"--help"}).exitCode, 0);
}

} // namespace
