/*
 * Tests the package the way an outside project would use it, by running the real tools as child
 * processes. The stages share one temporary folder: install fills the prefix, configure and build
 * work against it, and the built example reads a generated ball and leaves two PNG images there.
 * Those images are then compared pixel by pixel. A stage that fails ends the test, because the
 * later ones depend on its results.
 */
#include "engine/assets/GltfBuilder.h"
#include "engine/assets/ImageLoader.h"
#include "engine/render/Texture2D.h"
#include "engine/storage/AtomicFile.h"
#include "support/Process.h"
#include "support/TestWorld.h"

#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

using plumo::test::runCommand;

namespace {

/// A ball of radius 0.5 with normals and texture coordinates, as glTF.
GltfBuilder ball() {
    constexpr int kRings = 16;
    constexpr int kSegments = 32;
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
    for (int i = 0; i <= kRings; ++i) {
        const float theta = glm::pi<float>() * static_cast<float>(i) / kRings;
        // The segment loop includes both ends, so the seam has two vertices at one position, with
        // u = 0 and u = 1. Without the second, the last column would run its texture backwards.
        for (int j = 0; j <= kSegments; ++j) {
            const float phi = glm::two_pi<float>() * static_cast<float>(j) / kSegments;
            const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta),
                              std::sin(theta) * std::sin(phi));
            positions.insert(positions.end(), {0.5f * n.x, 0.5f * n.y, 0.5f * n.z});
            normals.insert(normals.end(), {n.x, n.y, n.z});
            uvs.insert(uvs.end(), {static_cast<float>(j) / kSegments, static_cast<float>(i) / kRings});
        }
    }
    std::vector<std::uint16_t> indices;
    for (int i = 0; i < kRings; ++i) {
        for (int j = 0; j < kSegments; ++j) {
            // Each ring holds kSegments + 1 = 33 vertices, so b lies directly below a. For i = 1,
            // j = 2, a is 35 and b is 68, giving triangles (35, 36, 68) and (36, 69, 68),
            // counter-clockwise from outside as glTF expects. The 17 * 33 = 561 vertices fit
            // 16-bit indices.
            const auto a = static_cast<std::uint16_t>(i * (kSegments + 1) + j);
            const auto b = static_cast<std::uint16_t>(a + kSegments + 1);
            indices.insert(indices.end(),
                           {a, static_cast<std::uint16_t>(a + 1), b, static_cast<std::uint16_t>(a + 1),
                            static_cast<std::uint16_t>(b + 1), b});
        }
    }
    GltfBuilder b;
    nlohmann::json primitive = {{"attributes",
                                 {{"POSITION", b.floats(positions, "VEC3")},
                                  {"NORMAL", b.floats(normals, "VEC3")},
                                  {"TEXCOORD_0", b.floats(uvs, "VEC2")}}},
                                {"indices", b.indices(indices)}};
    b.json["meshes"] = nlohmann::json::array({{{"primitives", nlohmann::json::array({primitive})}}});
    b.json["nodes"] = nlohmann::json::array({{{"name", "Ball"}, {"mesh", 0}}});
    b.json["scenes"] = nlohmann::json::array({{{"nodes", {0}}}});
    return b;
}

// Alpha is ignored, so the background has to be close to black: 0.03 per channel sums to 0.09 and
// is unlit, 0.05 sums to 0.15 and is lit.
bool lit(const glm::vec4& pixel) {
    return pixel.r + pixel.g + pixel.b > 0.12f;
}

/// Installs the package from this build into a temporary prefix, builds the example against it as a project
/// of its own and runs it: the fur must reach beyond the bare model's silhouette.
TEST(InstalledPackage, TheExampleBuildsAgainstItAndDrawsFurBeyondTheModel) {
    plumo::test::TempDir work;
    const std::string prefix = (work.path() / "prefix").string();
    const std::string build = (work.path() / "example").string();
    // ASSERT macros need a function returning void, so the lambda records the failure with the
    // tool's output and returns a bool for the caller's ASSERT_TRUE to stop on.
    const auto step = [](const char* what, const plumo::test::ProcessResult& r) {
        EXPECT_EQ(r.exitCode, 0) << what << ":\n" << r.output;
        return r.exitCode == 0;
    };
    ASSERT_TRUE(
        step("install", runCommand(PLUMO_CMAKE_COMMAND, {"--install", PLUMO_BUILD_DIR, "--prefix", prefix})));
    ASSERT_TRUE(step("configure",
                     runCommand(PLUMO_CMAKE_COMMAND,
                                {"-S", std::string(PLUMO_SOURCE_DIR) + "/examples/fur-on-a-model", "-B",
                                 build, "-G", "Ninja", "-DCMAKE_PREFIX_PATH=" + prefix,
                                 "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_COMPILER=" PLUMO_CXX_COMPILER,
                                 "-DCMAKE_CXX_COMPILER_LAUNCHER=" PLUMO_CXX_COMPILER_LAUNCHER})));
    ASSERT_TRUE(step("build", runCommand(PLUMO_CMAKE_COMMAND, {"--build", build, "-j2"})));

    const auto model = work.path() / "ball.gltf";
    ASSERT_TRUE(engine::AtomicFile::write(model, ball().gltf()));
    ASSERT_TRUE(step("run", runCommand(build + "/fur-on-a-model", {model.string(), work.path().string()})));

    auto bare = engine::ImageLoader::loadPng(work.path() / "model.png");
    auto furry = engine::ImageLoader::loadPng(work.path() / "fur.png");
    ASSERT_TRUE(bare && furry);
    ASSERT_EQ(bare.value()->width(), furry.value()->width());
    int silhouette = 0;
    int beyond = 0;
    for (int y = 0; y < bare.value()->height(); ++y) {
        for (int x = 0; x < bare.value()->width(); ++x) {
            // A pixel counts as beyond only where the bare model is dark, so fur drawn over the
            // body adds nothing.
            if (lit(bare.value()->getPixel(x, y))) {
                ++silhouette;
            } else if (lit(furry.value()->getPixel(x, y))) {
                ++beyond;
            }
        }
    }
    // Guards the ratio below: with an empty silhouette, a single lit pixel would satisfy it. At
    // 2500 silhouette pixels, at least 251 must lie beyond.
    ASSERT_GT(silhouette, 2000) << "the model itself is drawn";
    EXPECT_GT(beyond, silhouette / 10) << "silhouette " << silhouette << " pixels, fur beyond it " << beyond;
}

} // namespace
