/*
 * Runs the command-line programs plumo-view and plumo-hair as separate processes and judges them
 * by exit code, output text, written files and screenshots. The fixture writes a head model and a
 * mane of curves into a temporary folder; plumo-hair import turns such curves into a stored asset,
 * and plumo-view draws either form on the head. Images are compared pixel by pixel with a frame of
 * the bare head, so the tests measure where hair appears, not its exact look. The last test builds
 * its own small model to check the axes of imported curves.
 */
#include "PlumoGroomingTool/hair/HairContainer.h"
#include "PlumoGroomingTool/hair/HairCurveFile.h"
#include "engine/assets/GltfLoader.h"
#include "engine/assets/ImageLoader.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/Texture2D.h"
#include "support/ComputeDevices.h"
#include "support/HairTestCurves.h"
#include "support/Process.h"
#include "support/TestWorld.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using plumo::test::runProgram;

namespace {

/// A skinned head model and a mane of curves grown from the back of its upper half, written as a `.hair`
/// file.
class HairAppsTest : public ::testing::Test {
protected:
    HairAppsTest() {
        plumo::test::writeSkinnedHeadGlb(model());
        const auto sphere = engine::MeshPrimitives::sphere(0.5f, 32, 16);
        const auto mane = plumo::test::maneFromMesh(
            *sphere, [](const glm::vec3& p) { return p.y > 0.2f && p.z > -0.1f; }, 12, 0.45f);
        // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(PlumoGroomingTool::HairCurveFile::saveHairFormat(mane, 0.003f, curves()));
    }

    std::filesystem::path model() const { return dir.path() / "head.glb"; }
    std::filesystem::path curves() const { return dir.path() / "mane.hair"; }

    /// plumo-view's headless frame of the model, with `extra` arguments; the image.
    std::shared_ptr<engine::Texture2D> view(const std::vector<std::string>& extra, const std::string& name) {
        // The name keeps the screenshots of one test apart; calling view twice with the same name
        // would overwrite the first image.
        const auto shot = dir.path() / name;
        std::vector<std::string> args{model().string(), "--headless", "--frames", "3",
                                      "--screenshot",   shot.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = runProgram("plumo-view", args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        auto image = engine::ImageLoader::loadPng(shot);
        EXPECT_TRUE(image) << image.error();
        // A failed load is recorded above without stopping the test, and the caller gets null.
        // Callers must therefore assert on the pointer before using it.
        return image ? image.value() : nullptr;
    }

    plumo::test::TempDir dir;
};

/// Pixels of `hairy` that differ clearly from `bare`, in image rows from `fromRow` (0: the bottom row).
int changedPixels(const engine::Texture2D& bare, const engine::Texture2D& hairy, int fromRow = 0) {
    // Both images must have the same size, since the second is read at the coordinates of the
    // first.
    int changed = 0;
    for (int y = fromRow; y < bare.height(); ++y) {
        for (int x = 0; x < bare.width(); ++x) {
            const glm::vec4 d = bare.getPixel(x, y) - hairy.getPixel(x, y);
            // The differences of the three colour channels are added and alpha is left out. A
            // shift of 0.04 in each channel sums to 0.12 and counts; 0.03 sums to 0.09 and does
            // not, so slight shading noise is ignored.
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
    // At least 2 % of the frame has to change.
    EXPECT_GT(changed, bare->width() * bare->height() / 50) << "the strips cover a good part of the frame";
    // The mane hangs from the upper half of the head: nothing is drawn below the middle of the head's lower
    // half (the head's centre is the frame's centre).
    const int belowMane = bare->height() / 2 - bare->height() / 14;
    EXPECT_LT(changed - changedPixels(*bare, *imported, belowMane), changed / 100)
        << "strips below the mane: the curves were bound to the wrong places";

    const auto asset = dir.path() / "mane.plumohair";
    const auto r =
        runProgram("plumo-hair", {"import", curves().string(), model().string(), "-o", asset.string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    PlumoGroomingTool::HairContainer container;
    // The stored asset is also read in this process, so its fields are checked apart from how it
    // is drawn. The 12 points and the width of 0.003 are the values the fixture put into the curve
    // file.
    ASSERT_TRUE(container.loadFromFile(asset));
    EXPECT_TRUE(container.isSkinned);
    EXPECT_EQ(container.pointsPerStrand, 12);
    EXPECT_FLOAT_EQ(container.strandsWidth, 0.003f);
    const auto stored = view({"--hair", asset.string()}, "stored.png");
    ASSERT_TRUE(stored);
    // Compared with the frame of the imported curves, not with the bare head: fewer than 5 % as
    // many pixels may differ as the hair itself changed.
    EXPECT_LT(changedPixels(*imported, *stored), changed / 20) << "the stored asset draws the same hair";

    const auto fixed = dir.path() / "fixed.plumohair";
    // The width given on the command line must win over the 0.003 stored in the curve file.
    ASSERT_EQ(runProgram("plumo-hair", {"import", curves().string(), model().string(), "-o", fixed.string(),
                                        "--dont-skin", "--width", "0.002"})
                  .exitCode,
              0);
    // The same container is loaded again, so both values checked below must replace those of the
    // first asset.
    ASSERT_TRUE(container.loadFromFile(fixed));
    EXPECT_FALSE(container.isSkinned);
    EXPECT_FLOAT_EQ(container.strandsWidth, 0.002f);
}

TEST_F(HairAppsTest, CurvesWithTheirOwnColourDrawInIt) {
    // The same mane as the fixture's, built again because the fixture keeps just the file and the
    // colours need the size of each curve.
    const auto sphere = engine::MeshPrimitives::sphere(0.5f, 32, 16);
    const auto mane = plumo::test::maneFromMesh(
        *sphere, [](const glm::vec3& p) { return p.y > 0.2f && p.z > -0.1f; }, 12, 0.45f);
    const glm::vec3 red(0.9f, 0.05f, 0.05f);
    std::vector<plumo::test::Curve> colors;
    for (const auto& curve : mane) {
        // One colour for every point of the curve, so the colour lists match the curves in number
        // and length.
        colors.emplace_back(curve.size(), red);
    }
    const auto redCurves = dir.path() / "red.hair";
    ASSERT_TRUE(PlumoGroomingTool::HairCurveFile::saveHairFormat(mane, 0.003f, redCurves, colors));
    const auto asset = dir.path() / "red.plumohair";
    const auto r =
        runProgram("plumo-hair", {"import", redCurves.string(), model().string(), "-o", asset.string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    PlumoGroomingTool::HairContainer container;
    ASSERT_TRUE(container.loadFromFile(asset));
    // Checked with ASSERT, as front() on an empty list would be undefined. Equal sizes mean one
    // colour for each stored point.
    ASSERT_EQ(container.pointColors.size(), container.hairStrandPoints.size());
    EXPECT_EQ(container.pointColors.front(), red);

    const auto bare = view({}, "bare.png");
    const auto plain = view({"--hair", curves().string()}, "plain.png");
    const auto colored = view({"--hair", asset.string()}, "red.png");
    ASSERT_TRUE(bare && plain && colored);
    // Where the strips cover the head, the red mane is red and the plain one is not.
    const auto redShare = [&](const engine::Texture2D& hairy) {
        int changed = 0;
        int reds = 0;
        for (int y = 0; y < bare->height(); ++y) {
            for (int x = 0; x < bare->width(); ++x) {
                const glm::vec4 p = hairy.getPixel(x, y);
                const glm::vec4 d = bare->getPixel(x, y) - p;
                // The same threshold as in changedPixels: pixels that still show the bare head are
                // left out, so the share is taken of the hair alone.
                if (std::abs(d.r) + std::abs(d.g) + std::abs(d.b) > 0.1f) {
                    ++changed;
                    // Red has to be more than twice both green and blue: (0.6, 0.2, 0.2) counts,
                    // (0.5, 0.3, 0.3) does not. A ratio still holds where shading darkens the
                    // colour.
                    reds += p.r > 2.0f * p.g && p.r > 2.0f * p.b ? 1 : 0;
                }
            }
        }
        EXPECT_GT(changed, bare->width() * bare->height() / 50);
        // With no changed pixel the share is 0 instead of a division by zero; the check above has
        // already recorded the failure.
        return changed > 0 ? static_cast<float>(reds) / static_cast<float>(changed) : 0.0f;
    };
    // The plain mane is the control: without it, a high share could also come from the lighting or
    // from the measure itself.
    EXPECT_GT(redShare(*colored), 0.8f);
    EXPECT_LT(redShare(*plain), 0.2f);
}

TEST_F(HairAppsTest, ViewDrawsTheSameHairOnEitherDevice) {
    std::string why;
    // The GL run needs a compute context. Where none can be opened, the test is skipped with the
    // reason instead of failing.
    if (!plumo::test::openComputeContext(why)) {
        GTEST_SKIP() << why;
    }
    // Imported once and drawn by both devices, so a difference between the frames cannot come from
    // the import.
    const auto asset = dir.path() / "mane.plumohair";
    ASSERT_EQ(runProgram("plumo-hair", {"import", curves().string(), model().string(), "-o", asset.string()})
                  .exitCode,
              0);
    std::vector<std::shared_ptr<engine::Texture2D>> frames;
    for (const std::string device : {"cpu", "gl"}) {
        frames.push_back(view({"--hair", asset.string(), "--compute", device}, device + ".png"));
        ASSERT_TRUE(frames.back());
    }
    // At most 0.05 % of the pixels may differ, for example 240 in a frame of 800 × 600. This
    // allows for rounding that differs between the devices, but not for a strand in another place.
    EXPECT_LT(changedPixels(*frames[0], *frames[1]), frames[0]->width() * frames[0]->height() / 2000);
}

TEST_F(HairAppsTest, BadFilesExitWithStatus1AndBadArgumentsWith2) {
    // The file begins with the letters HAIR and goes on with plain text, so a right beginning
    // alone must not get it accepted. The temporary stream closes at the end of the statement,
    // which puts the text on disk before a program reads it.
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
    // Here the curves are good and the model is missing: an unreadable input again, so status 1
    // and not 2.
    const auto noModel = runProgram(
        "plumo-hair", {"import", curves().string(), (dir.path() / "none.glb").string(), "-o", "x.plumohair"});
    EXPECT_EQ(noModel.exitCode, 1) << noModel.output;
    // No command, import without files, import without an output, and export on its own: wrong
    // usage must give 2, so that scripts can tell it from a bad file.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"import"}, {"import", curves().string(), model().string()}, {"export"}}) {
        EXPECT_EQ(runProgram("plumo-hair", args).exitCode, 2);
    }
    EXPECT_EQ(runProgram("plumo-hair", {"--help"}).exitCode, 0);

    // Outputs that are no regular file, or in no folder, are refused and left alone.
    const auto keep = dir.path() / "keep.plumohair";
    std::ofstream(keep) << "the user's own file";
    const auto link = dir.path() / "link.plumohair";
    // Opening the link for writing would follow it and overwrite keep. The checks after the loop
    // show that the link is still a link, that its target has kept its size and that the missing
    // folder was not created.
    std::filesystem::create_symlink(keep, link);
    for (const std::filesystem::path& output :
         {std::filesystem::path("/dev/null"), link, dir.path() / "no folder" / "x.plumohair"}) {
        const auto refused =
            runProgram("plumo-hair", {"import", curves().string(), model().string(), "-o", output.string()});
        EXPECT_EQ(refused.exitCode, 1) << refused.output;
        EXPECT_NE(refused.output.find("cannot write"), std::string::npos) << refused.output;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::file_size(keep), std::string("the user's own file").size());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "no folder"));
    // nan and inf parse as numbers but are no usable width, 1e39 is beyond the range of a float
    // (about 3.4e38), and 0 would give strips without an area. All four count as bad arguments,
    // hence 2.
    for (const char* width : {"nan", "inf", "1e39", "0"}) {
        EXPECT_EQ(runProgram("plumo-hair", {"import", curves().string(), model().string(), "-o",
                                            (dir.path() / "w.plumohair").string(), "--width", width})
                      .exitCode,
                  2)
            << width;
    }
}

/// A model whose only surface is a unit square at glTF x = 0.5 … 1.5 (y −0.5 … 0.5, z 0), as a .gltf with
/// its buffer beside it.
void writeSquareAtPlusX(const std::filesystem::path& file) {
    const std::vector<glm::vec3> positions = {
        {0.5f, -0.5f, 0}, {1.5f, -0.5f, 0}, {1.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
    const std::vector<std::uint32_t> indices = {0, 1, 2, 0, 2, 3};
    const auto bin = file.parent_path() / "square.bin";
    std::ofstream out(bin, std::ios::binary);
    // Four positions of three 4-byte floats make 48 bytes and six 4-byte indices make 24. These
    // sizes return below as the two byteLength values, the byteOffset of 48 and the total of 72,
    // so a change to the geometry must change them too.
    out.write(reinterpret_cast<const char*>(positions.data()), 48);
    out.write(reinterpret_cast<const char*>(indices.data()), 24);
    // In these initialiser lists a list of pairs that start with a string becomes an object and
    // other lists become arrays, so the extra braces are what makes an array with one object in
    // it. The component types must agree with the bytes written above: floats for the positions,
    // unsigned 32-bit integers for the indices.
    const nlohmann::json gltf = {
        {"asset", {{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0}}}}},
        {"nodes", {{{"mesh", 0}}}},
        {"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}}}, {"indices", 1}}}}}}},
        {"buffers", {{{"byteLength", 72}, {"uri", "square.bin"}}}},
        {"bufferViews",
         {{{"buffer", 0}, {"byteLength", 48}}, {{"buffer", 0}, {"byteOffset", 48}, {"byteLength", 24}}}},
        {"accessors",
         {{{"bufferView", 0},
           {"componentType", 5126},
           {"count", 4},
           {"type", "VEC3"},
           {"min", {0.5, -0.5, 0.0}},
           {"max", {1.5, 0.5, 0.0}}},
          {{"bufferView", 1}, {"componentType", 5125}, {"count", 6}, {"type", "SCALAR"}}}}};
    std::ofstream(file) << gltf.dump();
}

TEST(PlumoHairImport, ReadsCurvesInTheModelsGltfSpaceAndWarnsOfRootsFarFromIt) {
    plumo::test::TempDir dir;
    const auto model = dir.path() / "square.gltf";
    writeSquareAtPlusX(model);
    const auto loaded = engine::GltfLoader::load(model);
    ASSERT_TRUE(loaded) << loaded.error();
    // The centre is averaged from the vertices as the loader returns them, so it is already in the
    // engine's axes and the test need not know how they differ from glTF's. Dividing by 4 relies
    // on the loader keeping the four vertices.
    glm::vec3 centre(0.0f);
    for (const glm::vec3& v : loaded->meshes.at(0).mesh->vertices()) {
        centre += v / 4.0f;
    }
    struct Case {
        float rootX;
        bool far;
    };
    // In glTF space the square's centre is at x = 1. A root at 1 lies on it, and a root at −1 lies
    // 2 away. If the import mirrored x differently from the model loader, the two cases would swap
    // their distances.
    for (const Case c : {Case{1.0f, false}, Case{-1.0f, true}}) {
        SCOPED_TRACE(c.rootX);
        PlumoGroomingTool::HairCurves curves;
        // One strand of two points running 0.3 along z; the first point is the root.
        curves.points = {{c.rootX, 0.0f, 0.0f}, {c.rootX, 0.0f, 0.3f}};
        curves.pointsPerStrand = 2;
        const auto file = dir.path() / "curve.json";
        ASSERT_TRUE(PlumoGroomingTool::HairCurveFile::saveCurves(curves, file));
        // Both cases use the same file names, so the second import also has to replace an existing
        // regular file.
        const auto asset = dir.path() / "curve.plumohair";
        const auto r = runProgram(
            "plumo-hair", {"import", file.string(), model.string(), "-o", asset.string(), "--dont-skin"});
        // Far roots bring a warning, not an error: the import succeeds in both cases.
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // Compares two booleans, so the warning must appear for the far root and must be absent
        // for the near one.
        EXPECT_EQ(r.output.find("strand roots lie more than") != std::string::npos, c.far) << r.output;
        PlumoGroomingTool::HairContainer container;
        ASSERT_TRUE(container.loadFromFile(asset));
        // Imported with --dont-skin, the point holds a plain position in this field, which is why
        // it can be compared with the centre directly.
        const glm::vec3 root = container.hairStrandPoints.at(0).barycentricCoordinate;
        if (!c.far) {
            // A curve at the square's +x stays on the square, whatever the engine's own axes.
            EXPECT_LT(glm::distance(root, centre), 1e-5f) << root.x << " vs " << centre.x;
        } else {
            EXPECT_NEAR(glm::distance(root, centre), 2.0f, 1e-5f);
        }
    }
}

} // namespace
