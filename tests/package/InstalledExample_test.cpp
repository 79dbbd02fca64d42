/*
 * Checks the installed package the way a consumer meets it: each test installs the build into a
 * temporary prefix, builds an example project against that prefix and runs it on a model generated
 * here. The model builders compute vertex and index arrays, hand them to a GltfBuilder and wire
 * the results together as glTF JSON. The examples leave PNG pictures in a folder, which the tests
 * load and compare pixel by pixel. Every step needs the one before it, so a failed install, build
 * or run ends the test before a picture is read.
 */
#include "engine/assets/GltfBuilder.h"
#include "engine/assets/ImageLoader.h"
#include "engine/render/Texture2D.h"
#include "engine/storage/AtomicFile.h"
#include "support/Process.h"
#include "support/TestWorld.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <stb_image_write.h>

using plumo::test::runCommand;

namespace {

/// A ball of radius 0.5 with normals and texture coordinates, as glTF.
GltfBuilder ball() {
    constexpr int kRings = 16;
    constexpr int kSegments = 32;
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
    // Both loops run one past the cell count: the last column repeats the first one's positions
    // with u = 1 instead of 0, so the texture does not run backwards across the seam. That makes
    // 17 × 33 = 561 vertices, well within 16-bit indices.
    for (int i = 0; i <= kRings; ++i) {
        const float theta = glm::pi<float>() * static_cast<float>(i) / kRings;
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
            // A row holds kSegments + 1 = 33 vertices, so a + 33 is the vertex one ring further
            // down. Cell i = 1, j = 2 has a = 35 and b = 68.
            const auto a = static_cast<std::uint16_t>(i * (kSegments + 1) + j);
            const auto b = static_cast<std::uint16_t>(a + kSegments + 1);
            // Rings run from the +Y pole downwards, so a, a + 1, b is counter-clockwise seen from
            // outside, glTF's front face. At the poles one triangle of each cell collapses to
            // practically no area, which is harmless.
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

/// A character of its own: a tube 1.2 tall skinned to two bones ("Hips" at its foot, "Chest" halfway up),
/// whose chest sways in a looping animation, coloured by a texture red above and blue below.
GltfBuilder character() {
    constexpr int kRings = 12;
    constexpr int kSegments = 24;
    constexpr float kHeight = 1.2f;
    constexpr float kRadius = 0.2f;
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
    std::vector<std::uint16_t> joints;
    std::vector<float> weights;
    for (int i = 0; i <= kRings; ++i) {
        const float y = kHeight * static_cast<float>(i) / kRings;
        // Share of the upper bone: 0 up to y = 0.4, 1 from 0.8, and 0.5 at y = 0.6 where the chest
        // bone sits. The bend is thus spread over several rings, and the two weights add up to 1
        // as skinning needs.
        const float upper = glm::smoothstep(0.4f, 0.8f, y);
        for (int j = 0; j <= kSegments; ++j) {
            const float phi = glm::two_pi<float>() * static_cast<float>(j) / kSegments;
            const glm::vec3 n(std::cos(phi), 0.0f, std::sin(phi));
            positions.insert(positions.end(), {kRadius * n.x, y, kRadius * n.z});
            normals.insert(normals.end(), {n.x, n.y, n.z});
            // glTF puts v = 0 at the top row of the image, so v is flipped against the height: the
            // top of the tube samples the red rows, its foot the blue ones.
            uvs.insert(uvs.end(), {static_cast<float>(j) / kSegments, 1.0f - y / kHeight});
            // These number the entries of the skin's joint list, not the nodes: 0 is node 1 (Hips)
            // and 1 is node 2 (Chest). The two unused slots carry weight 0.
            joints.insert(joints.end(), {0, 1, 0, 0});
            weights.insert(weights.end(), {1.0f - upper, upper, 0.0f, 0.0f});
        }
    }
    std::vector<std::uint16_t> indices;
    for (int i = 0; i < kRings; ++i) {
        for (int j = 0; j < kSegments; ++j) {
            const auto a = static_cast<std::uint16_t>(i * (kSegments + 1) + j);
            const auto b = static_cast<std::uint16_t>(a + kSegments + 1);
            // Rings climb here, whereas the ball's descend, so b comes before a + 1 to keep the
            // triangles facing outwards.
            indices.insert(indices.end(),
                           {a, b, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 1), b,
                            static_cast<std::uint16_t>(b + 1)});
        }
    }
    // 4 × 4 pixels: the top two rows red, the bottom two blue.
    std::vector<std::uint8_t> pixels;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            pixels.insert(pixels.end(), row < 2 ? std::initializer_list<std::uint8_t>{230, 40, 30, 255}
                                                : std::initializer_list<std::uint8_t>{30, 60, 230, 255});
        }
    }
    std::vector<std::uint8_t> png;
    // The encoder hands over its output through a plain function pointer, so the lambda captures
    // nothing and gets the vector as its context argument. The bytes are copied because the
    // encoder owns them. The final 16 is the row stride: 4 pixels of 4 bytes.
    stbi_write_png_to_func(
        [](void* out, void* data, int size) {
            auto* bytes = static_cast<std::uint8_t*>(data);
            static_cast<std::vector<std::uint8_t>*>(out)->insert(
                static_cast<std::vector<std::uint8_t>*>(out)->end(), bytes, bytes + size);
        },
        &png, 4, 4, 4, pixels.data(), 16);

    GltfBuilder b;
    // Each matrix undoes its bone's rest position. Chest rests 0.6 up, so a vertex at y = 1.2
    // becomes 0.6 in bone space and returns to 1.2 when the bone is at rest. Moving the Chest node
    // means changing this offset with it.
    const std::vector<glm::mat4> inverseBinds = {glm::mat4(1.0f),
                                                 glm::translate(glm::mat4(1.0f), {0.0f, -0.6f, 0.0f})};
    std::vector<float> binds;
    for (const glm::mat4& m : inverseBinds) {
        // Columns go outermost because glTF stores matrices column by column, as glm does. The
        // -0.6 therefore ends up in float 13 of the second matrix.
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r) {
                binds.push_back(m[c][r]);
            }
        }
    }
    const glm::quat lean = glm::angleAxis(glm::radians(35.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    const std::vector<float> times = {0.0f, 0.2f, 0.4f};
    // Keys are written x, y, z, w as glTF wants them. The first and last are both the identity, so
    // the loop closes without a jump; the middle one leans 35 degrees about Z, with z = sin 17.5°
    // ≈ 0.30 and w = cos 17.5° ≈ 0.95.
    const std::vector<float> rotations = {0.0f,   0.0f,   0.0f, 1.0f, lean.x, lean.y,
                                          lean.z, lean.w, 0.0f, 0.0f, 0.0f,   1.0f};
    nlohmann::json primitive = {{"attributes",
                                 {{"POSITION", b.floats(positions, "VEC3")},
                                  {"NORMAL", b.floats(normals, "VEC3")},
                                  {"TEXCOORD_0", b.floats(uvs, "VEC2")},
                                  {"JOINTS_0", b.accessor(joints, "VEC4", GltfBuilder::kUnsignedShort)},
                                  {"WEIGHTS_0", b.floats(weights, "VEC4")}}},
                                {"indices", b.indices(indices)},
                                {"material", 0}};
    // An image held in a buffer view has no file name to tell its format, so glTF requires the
    // MIME type.
    b.json["images"] = nlohmann::json::array({{{"bufferView", b.view(png)}, {"mimeType", "image/png"}}});
    b.json["textures"] = nlohmann::json::array({{{"source", 0}}});
    b.json["materials"] =
        nlohmann::json::array({{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}});
    b.json["meshes"] = nlohmann::json::array({{{"primitives", nlohmann::json::array({primitive})}}});
    // The order of the joints must match both the inverse bind matrices and the joint numbers in
    // the vertices.
    b.json["skins"] =
        nlohmann::json::array({{{"joints", {1, 2}}, {"inverseBindMatrices", b.floats(binds, "MAT4")}}});
    // Position in this array is the node's number: the skin, the scene and the animation refer to
    // Body as 0, Hips as 1 and Chest as 2. Inserting a node means renumbering them all.
    b.json["nodes"] = nlohmann::json::array({{{"name", "Body"}, {"mesh", 0}, {"skin", 0}},
                                             {{"name", "Hips"}, {"children", {2}}},
                                             {{"name", "Chest"}, {"translation", {0.0f, 0.6f, 0.0f}}}});
    b.json["animations"] = nlohmann::json::array(
        {{{"samplers", {{{"input", b.floats(times, "SCALAR")}, {"output", b.floats(rotations, "VEC4")}}}},
          {"channels", {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "rotation"}}}}}}}});
    // Chest is left out because it is reached as a child of Hips.
    b.json["scenes"] = nlohmann::json::array({{{"nodes", {0, 1}}}});
    return b;
}

// Alpha is ignored. Coverage counts work only while the background's channels sum to 0.12 or less.
bool lit(const glm::vec4& pixel) {
    return pixel.r + pixel.g + pixel.b > 0.12f;
}

// A non-fatal EXPECT is used because gtest's ASSERT macros return void and cannot stand in a
// function that returns a value. The caller gets the bool and decides whether to stop.
const auto step = [](const char* what, const plumo::test::ProcessResult& r) {
    EXPECT_EQ(r.exitCode, 0) << what << ":\n" << r.output;
    return r.exitCode == 0;
};

/// Installs the package from this build into `work`/prefix and builds `example` (a folder of examples/)
/// against it as a project of its own, in `work`/example; false, with the failing step's output, on failure.
bool installAndBuild(const plumo::test::TempDir& work, const std::string& example) {
    const std::string prefix = (work.path() / "prefix").string();
    const std::string build = (work.path() / "example").string();
    // The && chain stops at the first failing step, so configuring never runs against a prefix
    // that was not installed. The compiler and launcher macros are joined to the options as
    // adjacent literals and must expand to quoted strings.
    return step("install",
                runCommand(PLUMO_CMAKE_COMMAND, {"--install", PLUMO_BUILD_DIR, "--prefix", prefix})) &&
           step("configure",
                runCommand(PLUMO_CMAKE_COMMAND,
                           {"-S", std::string(PLUMO_SOURCE_DIR) + "/examples/" + example, "-B", build, "-G",
                            "Ninja", "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_BUILD_TYPE=Release",
                            "-DCMAKE_CXX_COMPILER=" PLUMO_CXX_COMPILER,
                            "-DCMAKE_CXX_COMPILER_LAUNCHER=" PLUMO_CXX_COMPILER_LAUNCHER})) &&
           step("build", runCommand(PLUMO_CMAKE_COMMAND, {"--build", build, "-j2"}));
}

/// Lit pixels of `furry` where `bare` is dark, and lit pixels of `bare`.
struct Coverage {
    // Counted whether or not fur covers the pixel in the other picture.
    int silhouette = 0;
    int beyond = 0;
};
// Walks the size of `bare` and reads `furry` at the same coordinates, so `furry` must be at least
// as large and drawn from the same view.
Coverage coverage(const engine::Texture2D& bare, const engine::Texture2D& furry) {
    Coverage c;
    for (int y = 0; y < bare.height(); ++y) {
        for (int x = 0; x < bare.width(); ++x) {
            if (lit(bare.getPixel(x, y))) {
                ++c.silhouette;
            } else if (lit(furry.getPixel(x, y))) {
                ++c.beyond;
            }
        }
    }
    return c;
}

/// Installs the package from this build into a temporary prefix, builds the example against it as a project
/// of its own and runs it: the fur must reach beyond the bare model's silhouette.
TEST(InstalledPackage, TheExampleBuildsAgainstItAndDrawsFurBeyondTheModel) {
    plumo::test::TempDir work;
    // Must name the same folder as the one installAndBuild builds into.
    const std::string build = (work.path() / "example").string();
    ASSERT_TRUE(installAndBuild(work, "fur-on-a-model"));

    const auto model = work.path() / "ball.gltf";
    ASSERT_TRUE(engine::AtomicFile::write(model, ball().gltf()));
    ASSERT_TRUE(step("run", runCommand(build + "/fur-on-a-model", {model.string(), work.path().string()})));

    auto bare = engine::ImageLoader::loadPng(work.path() / "model.png");
    auto furry = engine::ImageLoader::loadPng(work.path() / "fur.png");
    ASSERT_TRUE(bare && furry);
    ASSERT_EQ(bare.value()->width(), furry.value()->width());
    const Coverage c = coverage(*bare.value(), *furry.value());
    // This floor gives the next check its meaning: with an empty picture the limit below would be
    // 0 and a single stray pixel would pass.
    ASSERT_GT(c.silhouette, 2000) << "the model itself is drawn";
    // Integer division: a silhouette of 2005 pixels gives a limit of 200, so at least 201 fur
    // pixels must lie outside it.
    EXPECT_GT(c.beyond, c.silhouette / 10)
        << "silhouette " << c.silhouette << " pixels, fur beyond it " << c.beyond;
}

/// Share of the pixels of `a` and `b` (same size) whose colours differ by more than a tenth in a channel.
float differingShare(const engine::Texture2D& a, const engine::Texture2D& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // The difference is taken in four channels, but alpha is left out of the maximum
            // below.
            const glm::vec4 d = glm::abs(a.getPixel(x, y) - b.getPixel(x, y));
            differing += std::max({d.r, d.g, d.b}) > 0.1f ? 1 : 0;
        }
    }
    return static_cast<float>(differing) / static_cast<float>(a.width() * a.height());
}

/// The second example: an engine of its own hands the library a skinned, animated character and draws the
/// fur it gets back with plain SDL2 and OpenGL calls, headless. The fur reaches beyond the character's
/// silhouette and takes its colours from the character's texture. Drawn from the library's GL buffers,
/// filled by the GL compute device, the frame is the one drawn from the CPU arrays.
TEST(InstalledPackage, FurInYourEngineDrawsTexturedFurOnASkinnedCharacter) {
    plumo::test::TempDir work;
    const std::string build = (work.path() / "example").string();
    ASSERT_TRUE(installAndBuild(work, "fur-in-your-engine"));

    const auto model = work.path() / "character.gltf";
    ASSERT_TRUE(engine::AtomicFile::write(model, character().gltf()));
    // Both runs write a fur.png, so each needs its own folder or the second would overwrite the
    // first.
    const auto arrays = work.path() / "arrays";
    const auto buffers = work.path() / "gl-buffers";
    std::filesystem::create_directories(arrays);
    std::filesystem::create_directories(buffers);
    ASSERT_TRUE(step(
        "run", runCommand(build + "/fur-in-your-engine", {model.string(), arrays.string(), "--headless"})));
    // Going through env sets the variable for this one run and leaves the test process and later
    // commands alone.
    ASSERT_TRUE(step("run from the GL buffers",
                     runCommand("env", {"PLUMO_COMPUTE=gl", build + "/fur-in-your-engine", model.string(),
                                        buffers.string(), "--headless", "--gl-buffers"})));
    auto bare = engine::ImageLoader::loadPng(arrays / "model.png");
    auto furry = engine::ImageLoader::loadPng(arrays / "fur.png");
    auto fromBuffers = engine::ImageLoader::loadPng(buffers / "fur.png");
    ASSERT_TRUE(bare && furry && fromBuffers);
    const Coverage c = coverage(*bare.value(), *furry.value());
    ASSERT_GT(c.silhouette, 2000) << "the character itself is drawn";
    EXPECT_GT(c.beyond, c.silhouette / 20)
        << "silhouette " << c.silhouette << " pixels, fur beyond it " << c.beyond;

    int red = 0;
    int blue = 0;
    for (int y = 0; y < furry.value()->height(); ++y) {
        for (int x = 0; x < furry.value()->width(); ++x) {
            const glm::vec4 p = furry.value()->getPixel(x, y);
            // Only pixels outside the bare silhouette count; inside it the character's own texture
            // could supply the colour even if the fur had none.
            if (!lit(bare.value()->getPixel(x, y)) && lit(p)) {
                // Comparing channels by ratio keeps the verdict independent of shading. The
                // texture's red of 230 against a blue of 30 passes easily even when darkened,
                // while grey fur counts for neither side.
                red += p.r > 2.0f * p.b ? 1 : 0;
                blue += p.b > 2.0f * p.r ? 1 : 0;
            }
        }
    }
    // Both colours are required, so fur tinted uniformly fails one of the two checks. With 1000
    // pixels beyond the silhouette, each colour needs at least 101.
    EXPECT_GT(red, c.beyond / 10) << "fur of the red top";
    EXPECT_GT(blue, c.beyond / 10) << "fur of the blue bottom";

    ASSERT_EQ(fromBuffers.value()->width(), furry.value()->width());
    // Allows small rasterisation differences: in a picture of 10000 pixels up to 199 may differ
    // noticeably.
    EXPECT_LT(differingShare(*furry.value(), *fromBuffers.value()), 0.02f)
        << "the fur drawn from the GL buffers is the fur drawn from the arrays";
}

} // namespace
