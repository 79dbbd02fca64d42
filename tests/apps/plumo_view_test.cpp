/*
 * Runs the plumo-view program headless as a separate process and judges it by its exit status, its
 * output and the screenshot it leaves. Each test builds its input files in its own temporary
 * directory, starting from one small animated glTF model that the tests then use whole or break in
 * one chosen way. A good run must exit with 0, an unknown animation with 2, and a file that can't
 * be shown with 1 and a message naming the reason.
 */
#include "PlumoGroomingTool/hair/HairContainer.h"
#include "engine/assets/GltfBuilder.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/Document.h"
#include "support/Process.h"
#include "support/TestWorld.h"

#include <filesystem>
#include <gtest/gtest.h>

using json = nlohmann::json;
using plumo::test::runProgram;

namespace {

/// A triangle that slides along x for a second ("Slide").
GltfBuilder slidingTriangle() {
    GltfBuilder b;
    const int positions = b.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    b.json["meshes"] =
        json::array({{{"primitives", json::array({{{"attributes", {{"POSITION", positions}}}}})}}});
    b.json["nodes"] = json::array({{{"mesh", 0}}});
    b.json["scenes"] = json::array({{{"nodes", {0}}}});
    // Two key times, 0 and 1, pair with two VEC3 translations, (0,0,0) and (1,0,0). No
    // interpolation is named, so glTF's default, linear, applies: at 0.5 s the node is at x = 0.5.
    b.json["animations"] = json::array(
        {{{"name", "Slide"},
          {"samplers", json::array({{{"input", b.floats({0, 1}, "SCALAR")},
                                     {"output", b.floats({0, 0, 0, 1, 0, 0}, "VEC3")}}})},
          {"channels",
           json::array({{{"sampler", 0}, {"target", {{"node", 0}, {"path", "translation"}}}}})}}});
    return b;
}

// A failed write marks the test as failed but still returns the path, since EXPECT_TRUE doesn't
// stop the test.
std::string write(const plumo::test::TempDir& dir, const std::string& name, const GltfBuilder& b) {
    const auto path = dir.path() / name;
    EXPECT_TRUE(engine::AtomicFile::write(path, b.gltf()));
    return path.string();
}

TEST(PlumoViewApp, PlaysTheChosenAnimationHeadless) {
    plumo::test::TempDir dir;
    const std::string model = write(dir, "slide.gltf", slidingTriangle());
    const auto png = (dir.path() / "frame.png").string();
    // The same animation is chosen once by name and once by index.
    for (const std::string animation : {"Slide", "0"}) {
        const auto r = runProgram("plumo-view", {model, "--headless", "--frames", "3", "--animation",
                                                 animation, "--screenshot", png});
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }
    EXPECT_TRUE(std::filesystem::exists(png));
    // The model has one animation, so index 1 is the first one out of range. The message must list
    // what could have been chosen.
    const auto r = runProgram("plumo-view", {model, "--headless", "--animation", "1"});
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("has the animations \"Slide\" (0 to 0)"), std::string::npos) << r.output;
}

TEST(PlumoViewApp, FilesThatShowNothingSayWhyAndExitWithStatus1) {
    plumo::test::TempDir dir;
    GltfBuilder noScene = slidingTriangle();
    // The animation goes too, as its channel targets node 0, which no longer exists.
    noScene.json.erase("scenes");
    noScene.json.erase("nodes");
    noScene.json.erase("animations");
    GltfBuilder emptyScene = slidingTriangle();
    // The node stays in the file, but scene 0 doesn't list it.
    emptyScene.json["scenes"] = json::array({json::object()});
    GltfBuilder badPrimitives = slidingTriangle();
    badPrimitives.json["meshes"][0]["primitives"] = 7;
    GltfBuilder draco = slidingTriangle();
    // The mesh data stays uncompressed, so the declared requirement alone must cause the refusal.
    draco.json["extensionsUsed"] = {"KHR_draco_mesh_compression"};
    draco.json["extensionsRequired"] = {"KHR_draco_mesh_compression"};
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {write(dir, "no-scene.gltf", noScene), "shows nothing: it has no scene and no nodes."},
        {write(dir, "empty-scene.gltf", emptyScene), "shows nothing: scene 0 has no nodes."},
        {write(dir, "primitives.gltf", badPrimitives), "mesh 0 has no primitives"},
        {write(dir, "draco.gltf", draco), "requires the extension KHR_draco_mesh_compression"},
        {"/dev/zero", "/dev/zero is not a file"},
        {dir.path().string(), "is not a file"},
    };
    // The path and output are added to each failure, as the loop alone wouldn't tell which case
    // broke.
    for (const auto& c : cases) {
        const auto r = runProgram("plumo-view", {c.file, "--headless"});
        EXPECT_EQ(r.exitCode, 1) << c.file << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.file << ": " << r.output;
    }
}

TEST(PlumoViewApp, ADamagedHairAssetIsReportedWithItsOwnFault) {
    plumo::test::TempDir dir;
    const std::string model = write(dir, "slide.gltf", slidingTriangle());
    const auto hair = dir.path() / "damaged.plumohair";
    PlumoGroomingTool::HairContainer asset;
    // Two points at two per strand make one strand, so the width set below is the only value
    // changed from the saved asset.
    asset.pointsPerStrand = 2;
    asset.hairStrandPoints.resize(2);
    ASSERT_TRUE(asset.saveToFile(hair));
    auto document = engine::loadDocument(hair, "PlumoHairAsset", 1);
    ASSERT_TRUE(document);
    document->body["strandsWidth"] = -1.0;
    ASSERT_TRUE(engine::saveDocument(hair, document.value()));
    const auto r = runProgram("plumo-view", {model, "--headless", "--hair", hair.string()});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("Could not load the hair asset"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("strandsWidth is -1, not 0 or more"), std::string::npos) << r.output;
    // The report must keep to the asset's own fault and not bring up this other name.
    EXPECT_EQ(r.output.find("PlumoHairCurves"), std::string::npos) << r.output;
}

} // namespace
