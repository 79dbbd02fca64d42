/*
 * Drives the plumo-groom, plumo-view and plumo-hair programs on small models generated in a
 * temporary folder. The usual path is that writeSphere makes a ball, `place` writes a .fur file
 * and a .groom file beside it, `groom` or `edit` changes them, and the test then reads them back
 * through the library's containers or compares screenshots. A groom is loaded against its fur, so
 * the FurContainer has to be loaded first. Editor tests feed `edit` a replay, a JSON list of input
 * events tied to frame numbers. Those that need a real window run it on a virtual display and are
 * skipped where xvfb-run is not installed.
 */
#include "PlumoGroomingTool/authoring/FurCreatorExtensions.h"
#include "PlumoGroomingTool/authoring/GroomContainer.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "engine/assets/GltfLoader.h"
#include "engine/assets/ImageLoader.h"
#include "engine/core/GameObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/gl/FrameCapture.h"
#include "support/ComputeDevices.h"
#include "support/Process.h"
#include "support/TestWorld.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <fstream>
#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>
#include <vector>

using plumo::test::runProgram;

namespace {

// Encodes bytes as base64 text without line breaks, ready for a data URI. Each group of three
// bytes becomes four digits of six bits. A last group that is short is filled with zero bits and
// marked with '='; an empty input gives an empty text.
std::string base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The bounds checks keep the last group from reading past the end. For the single byte 77
        // n is 77 << 16, whose top two digits are 19 and 16, so the text is "TQ==".
        const std::uint32_t n = (static_cast<std::uint32_t>(bytes[i]) << 16) |
                                (i + 1 < bytes.size() ? static_cast<std::uint32_t>(bytes[i + 1]) << 8 : 0u) |
                                (i + 2 < bytes.size() ? static_cast<std::uint32_t>(bytes[i + 2]) : 0u);
        text += kDigits[(n >> 18) & 63];
        text += kDigits[(n >> 12) & 63];
        text += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return text;
}

// Adds the memory of the values as it stands, so T must be a plain type without padding. glTF
// buffers are little-endian, which makes this right on a little-endian host.
template <class T>
void append(std::vector<std::uint8_t>& bytes, const std::vector<T>& values) {
    const auto* raw = reinterpret_cast<const std::uint8_t*>(values.data());
    bytes.insert(bytes.end(), raw, raw + values.size() * sizeof(T));
}

/// Writes a UV sphere of `radius` (24 rings of `segments` segments) as a .gltf file with an embedded buffer;
/// u runs around the y axis. `skinned` binds it to two joints: "hips" (off the centre and turned) moves the
/// lower half, its child "head" the upper half (y > 0).
void writeSphere(const std::filesystem::path& file, bool skinned = false, float radius = 0.5f,
                 int segments = 48) {
    constexpr int kRings = 24;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    // Both loops include their end. The last column repeats the first one's positions with u = 1
    // instead of 0, so the texture does not run backwards across the seam. With 48 segments that
    // makes 25 × 49 = 1225 vertices.
    for (int r = 0; r <= kRings; ++r) {
        const float phi = glm::pi<float>() * static_cast<float>(r) / kRings;
        for (int s = 0; s <= segments; ++s) {
            const float theta = glm::two_pi<float>() * static_cast<float>(s) / segments;
            // phi runs from the top pole (y = 1, v = 0) to the bottom one. The vector has length
            // one, so it serves as the normal and, scaled by the radius, as the position.
            const glm::vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi),
                              std::sin(phi) * std::sin(theta));
            positions.push_back(n * radius);
            normals.push_back(n);
            uvs.emplace_back(static_cast<float>(s) / segments, static_cast<float>(r) / kRings);
        }
    }
    std::vector<std::uint32_t> indices;
    for (int r = 0; r < kRings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // a is a corner in ring r and b the one below it in the next ring. For r = 1, s = 2
            // and 48 segments, a is 51 and b is 100.
            const auto a = static_cast<std::uint32_t>(r * (segments + 1) + s);
            const std::uint32_t b = a + segments + 1;
            // Both triangles run counter-clockwise seen from outside, which is the front side in
            // glTF. At each pole one of the two has two corners in the same place and covers no
            // area.
            indices.insert(indices.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    }
    // The order of these four blocks is the order that the byte offsets of the buffer views below
    // assume; changing one means changing the other.
    std::vector<std::uint8_t> bytes;
    append(bytes, positions);
    append(bytes, normals);
    append(bytes, uvs);
    append(bytes, indices);
    // The sizes in bytes of a block of three-float vectors and of the two-float UV block. For 1225
    // vertices p is 14700 and u is 9800, so the indices start at 2 × 14700 + 9800 = 39200.
    const std::size_t p = positions.size() * 12;
    const std::size_t u = positions.size() * 8;
    // Accessor i reads buffer view i, and the primitive's attributes refer to accessors by these
    // positions. 5126 is glTF's code for float and 5125 for unsigned int. The position accessor
    // carries its bounds because glTF requires them there.
    nlohmann::json gltf = {
        {"asset", {{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0}}}}},
        {"nodes", {{{"mesh", 0}, {"name", "ball"}}}},
        {"meshes",
         {{{"primitives",
            {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}, {"TEXCOORD_0", 2}}}, {"indices", 3}}}}}}},
        {"buffers",
         {{{"byteLength", bytes.size()}, {"uri", "data:application/octet-stream;base64," + base64(bytes)}}}},
        {"bufferViews",
         {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", p}},
          {{"buffer", 0}, {"byteOffset", p}, {"byteLength", p}},
          {{"buffer", 0}, {"byteOffset", 2 * p}, {"byteLength", u}},
          {{"buffer", 0}, {"byteOffset", 2 * p + u}, {"byteLength", indices.size() * 4}}}},
        {"accessors",
         {{{"bufferView", 0},
           {"componentType", 5126},
           {"count", positions.size()},
           {"type", "VEC3"},
           {"min", {-radius, -radius, -radius}},
           {"max", {radius, radius, radius}}},
          {{"bufferView", 1}, {"componentType", 5126}, {"count", positions.size()}, {"type", "VEC3"}},
          {{"bufferView", 2}, {"componentType", 5126}, {"count", positions.size()}, {"type", "VEC2"}},
          {{"bufferView", 3}, {"componentType", 5125}, {"count", indices.size()}, {"type", "SCALAR"}}}}};
    if (skinned) {
        const glm::quat turn = glm::angleAxis(glm::radians(30.0f), glm::vec3(0.0f, 1.0f, 0.0f));
        // Translation times rotation is how glTF combines the same two properties of a node. The
        // values must agree with the "hips" node written below, or the inverse binds would not
        // match the skeleton.
        const glm::mat4 hips = glm::translate(glm::mat4(1.0f), {0.2f, 0.0f, 0.0f}) * glm::mat4_cast(turn);
        // The joint's placement in the model: its own offset of 0.25 is applied inside the turned
        // and shifted frame of its parent.
        const glm::mat4 head = hips * glm::translate(glm::mat4(1.0f), {0.0f, 0.25f, 0.0f});
        std::vector<std::uint16_t> joints;
        std::vector<glm::vec4> weights;
        for (const glm::vec3& position : positions) {
            // The values index the skin's joint list, not the nodes: 0 is "hips", 1 is "head".
            // Each vertex follows a single joint with weight 1, and a vertex at y = 0 or below
            // goes to "hips". The other three slots have weight 0.
            joints.insert(joints.end(), {position.y > 0.0f ? std::uint16_t{1} : std::uint16_t{0}, 0, 0, 0});
            weights.emplace_back(1.0f, 0.0f, 0.0f, 0.0f);
        }
        // Undoes each joint's rest placement, so that placement times inverse bind is the identity
        // and the ball at rest looks the same as without a skin. The order must be that of the
        // skin's joint list.
        const std::vector<glm::mat4> inverseBinds = {glm::inverse(hips), glm::inverse(head)};
        // The skin data goes behind what is already in the buffer, so the four views above stay
        // valid.
        const std::size_t start = bytes.size();
        append(bytes, joints);
        append(bytes, weights);
        append(bytes, inverseBinds);
        // Four 16-bit joint numbers take 8 bytes a vertex and four float weights 16. The last
        // view's 128 bytes are two 4 × 4 float matrices of 64 bytes each.
        const std::size_t j = positions.size() * 8;
        const std::size_t w = positions.size() * 16;
        gltf["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", start}, {"byteLength", j}});
        gltf["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", start + j}, {"byteLength", w}});
        gltf["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", start + j + w}, {"byteLength", 128}});
        // The three new accessors become numbers 4, 5 and 6, the numbers that the attributes and
        // the skin use below. 5123 is glTF's code for unsigned short.
        gltf["accessors"].push_back(
            {{"bufferView", 4}, {"componentType", 5123}, {"count", positions.size()}, {"type", "VEC4"}});
        gltf["accessors"].push_back(
            {{"bufferView", 5}, {"componentType", 5126}, {"count", positions.size()}, {"type", "VEC4"}});
        gltf["accessors"].push_back(
            {{"bufferView", 6}, {"componentType", 5126}, {"count", 2}, {"type", "MAT4"}});
        auto& attributes = gltf["meshes"][0]["primitives"][0]["attributes"];
        attributes["JOINTS_0"] = 4;
        attributes["WEIGHTS_0"] = 5;
        // The entry made earlier holds the length and text of the shorter buffer, so it is
        // replaced once the skin data is in.
        gltf["buffers"][0] = {{"byteLength", bytes.size()},
                              {"uri", "data:application/octet-stream;base64," + base64(bytes)}};
        gltf["nodes"][0]["skin"] = 0;
        // Nodes are known by position: the ball is 0, this one becomes 1 and "head" 2. The child
        // list here and the skin's joint list rely on that order.
        gltf["nodes"].push_back({{"name", "hips"},
                                 {"translation", {0.2, 0.0, 0.0}},
                                 {"rotation", {turn.x, turn.y, turn.z, turn.w}},
                                 {"children", {2}}});
        gltf["nodes"].push_back({{"name", "head"}, {"translation", {0.0, 0.25, 0.0}}});
        // The joint root has to be in the scene as well as the ball. "head" is reached as its
        // child and is not listed.
        gltf["scenes"][0]["nodes"].push_back(1);
        gltf["skins"] = {{{"joints", {1, 2}}, {"inverseBindMatrices", 6}}};
    }
    // The unnamed stream closes at the end of this statement, so the whole file is on disk before
    // a program is started on it. The other scripts in these tests are written the same way.
    std::ofstream(file) << gltf.dump();
}

/// A mask that forbids strands where 0.25 ≤ u < 0.75 (red 0: the half of the ball on one side of x = 0) and
/// allows them elsewhere (red 255).
void writeHalfMask(const std::filesystem::path& file) {
    constexpr int kSize = 32;
    // Starts out white and opaque, so the loops below have just the forbidden columns to clear.
    std::vector<std::uint8_t> pixels(kSize * kSize * 4, 255);
    for (int y = 0; y < kSize; ++y) {
        // Columns 8 to 23 of 32 are u from 8/32 = 0.25 up to 24/32 = 0.75. All rows are alike, so
        // it makes no difference whether the picture is read from the top or from the bottom.
        for (int x = kSize / 4; x < 3 * kSize / 4; ++x) {
            // Clears red, green and blue and leaves alpha at 255.
            std::memset(&pixels[static_cast<std::size_t>((y * kSize + x) * 4)], 0, 3);
        }
    }
    // The extra parentheses keep the macro from splitting the braces at their commas. A failure
    // here is recorded and leaves this helper, but the calling test goes on.
    ASSERT_TRUE((engine::FrameCapture{kSize, kSize, pixels}.savePng(file)));
}

// A decoded screenshot. The image is null when loading failed, so tests check it before they
// compare or count pixels.
struct Frame {
    std::shared_ptr<engine::Texture2D> image;
    // Measures the distance between the two colours with channels from 0 to 1 and ignores alpha. A
    // grey that shifts by 0.05 in each channel is about 0.087 away and counts; a shift of 0.04 is
    // about 0.069 and does not. Both frames need to cover (x, y).
    bool differs(const Frame& other, int x, int y) const {
        const glm::vec4 a = image->getPixel(x, y);
        const glm::vec4 b = other.image->getPixel(x, y);
        return glm::length(glm::vec3(a - b)) > 0.08f;
    }
};

/// Replay events (frames 11 to 24) that pick the height brush at zero and drag it across the ball's middle.
nlohmann::json heightStroke() {
    nlohmann::json replay = nlohmann::json::array();
    // The brush is set one frame before the button goes down, so the stroke starts with these
    // settings.
    replay.push_back({{"frame", 11}, {"brush", "HEIGHT"}, {"radius", 0.25}, {"intensity", 0.0}});
    replay.push_back({{"frame", 12}, {"down", {470, 384}}});
    // Moves 12 pixels a frame, from x = 470 at frame 13 to 470 + 84 = 554 at frame 20. The button
    // is released at that last point, so the release adds no further movement.
    for (int i = 0; i < 8; ++i) {
        replay.push_back({{"frame", 13 + i}, {"move", {470 + 12 * i, 384}}});
    }
    replay.push_back({{"frame", 24}, {"up", {554, 384}}});
    return replay;
}

/// The saved fur and groom load, and the groom holds the strands a height stroke shortened.
void expectShortenedStrandsSaved(const std::filesystem::path& fur, const std::filesystem::path& groomFile) {
    // The fur comes first because the groom is read against it. The ASSERTs leave just this
    // helper; a failure still marks the calling test as failed.
    PlumoGroomingTool::FurContainer asset;
    ASSERT_TRUE(asset.loadFromFile(fur));
    PlumoGroomingTool::GroomContainer groom;
    ASSERT_TRUE(groom.loadFromFile(groomFile, asset));
    int shortened = 0;
    for (const auto& g : *groom.layers[0]->strandsGroomOneToOne.get()) {
        // Strands that no brush touched have a height of 0.49 after `place`, while the stroke
        // drives them towards 0, so 0.4 separates the two.
        shortened += g.scale.y < 0.4f ? 1 : 0;
    }
    EXPECT_GT(shortened, 20) << "the stroke's shortened strands are in the saved groom";
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. On failure the
// frame has a null image, which callers must check.
Frame load(const std::filesystem::path& png) {
    auto loaded = engine::ImageLoader::loadPng(png);
    EXPECT_TRUE(loaded) << loaded.error();
    return {loaded ? loaded.value() : nullptr};
}

TEST(PlumoGroomApp, PlaceGroomAndViewShowsFurOnlyWhereTheMaskAllowsIt) {
    plumo::test::TempDir dir;
    const auto model = dir.path() / "ball.gltf";
    const auto mask = dir.path() / "mask.png";
    const auto fur = dir.path() / "ball.fur";
    writeSphere(model);
    writeHalfMask(mask);

    // Asks for one level of clumps so that the saved fur has a clump modifier to look at further
    // down.
    const auto placed = runProgram("plumo-groom", {"place", model.string(), "-o", fur.string(), "--spacing",
                                                   "0.009", "--mask", mask.string(), "--clumps", "1"});
    ASSERT_EQ(placed.exitCode, 0) << placed.output;
    // Progress into a pipe comes as plain lines, not a bar redrawn with carriage returns.
    EXPECT_NE(placed.output.find("placing: 100%\n"), std::string::npos) << placed.output;
    EXPECT_EQ(placed.output.find('\r'), std::string::npos);
    EXPECT_NE(placed.output.find("Completed calculating strands/cards. Final count: "), std::string::npos);
    // The library's note about an editor's import settings comes with what a user of the tools can do.
    const std::size_t note = placed.output.find("Please change the import settings");
    // Searching on from the note's position makes sure that the hint follows the note and does not
    // merely appear somewhere in the output.
    ASSERT_NE(note, std::string::npos) << placed.output;
    EXPECT_NE(placed.output.find("(nothing to do here", note), std::string::npos) << placed.output;

    // A stroke whose brush reaches every strand and a flood that raises every strand, then undo of the flood.
    const auto strokes = dir.path() / "strokes.json";
    // The ball's radius is 0.5 and the brush, with radius 0.8 and no falloff, sits at its centre,
    // so it covers the whole surface at full strength. The undo takes back just the step before
    // it, the flood, and leaves the height stroke in place.
    std::ofstream(strokes) << R"([
        {"brush": "HEIGHT", "radius": 0.8, "falloff": 0.0, "strength": 1.0, "intensity": 1.0,
         "points": [[0.0, 0.0, 0.0], [0.0, 0.01, 0.0]]},
        {"brush": "RAISE", "flood": true, "intensity": 0.0},
        {"undo": true}
    ])";
    // No output path is given, so the result goes back into the fur and into the groom beside it,
    // which are read again below.
    const auto groomed = runProgram("plumo-groom", {"groom", model.string(), fur.string(), strokes.string()});
    ASSERT_EQ(groomed.exitCode, 0) << groomed.output;

    // The runtime reads what the tool wrote.
    PlumoGroomingTool::FurContainer asset;
    ASSERT_TRUE(asset.loadFromFile(fur));
    PlumoGroomingTool::GroomContainer groom;
    ASSERT_TRUE(groom.loadFromFile(dir.path() / "ball.groom", asset));
    ASSERT_EQ(asset.layerStrandsList.size(), 1u);
    const auto strands = asset.layerStrandsList[0]->layerHairStrands.get();
    ASSERT_GT(strands->size(), 1000u);
    EXPECT_FALSE(asset.layerStrandsList[0]->clumpsModifiers[0]->clumps.empty());
    for (const auto& strand : *strands) {
        // Strands must be rooted where the mask is white. The 0.001 allows for rounding at the two
        // edges of the mask.
        ASSERT_TRUE(strand.uv.x < 0.25f + 1e-3f || strand.uv.x >= 0.75f - 1e-3f) << strand.uv.x;
    }
    for (const auto& g : *groom.layers[0]->strandsGroomOneToOne.get()) {
        // A placed strand starts at 0.49, so a height of 1 shows that the stroke reached it.
        ASSERT_FLOAT_EQ(g.scale.y, 1.0f) << "the brush reaches every strand";
        ASSERT_FLOAT_EQ(g.raise, 1.0f) << "the flood was undone";
    }

    // Given a model as well, `info` also checks that the fur belongs to it, so status 0 covers
    // more than the count.
    const auto info = runProgram("plumo-groom", {"info", fur.string(), model.string()});
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_NE(info.output.find(std::to_string(strands->size()) + " strands"), std::string::npos)
        << info.output;

    // The fur as a plain mesh that modelling tools (and our loader) read.
    const auto exported = dir.path() / "ball_fur.glb";
    const auto exportRun =
        runProgram("plumo-groom", {"export", model.string(), fur.string(), "-o", exported.string()});
    ASSERT_EQ(exportRun.exitCode, 0) << exportRun.output;
    EXPECT_NE(exportRun.output.find("exported "), std::string::npos) << exportRun.output;
    // The .glb has to load with the engine's own reader, which shows that the export is well
    // formed and not merely written.
    const auto reloaded = engine::GltfLoader::load(exported);
    EXPECT_TRUE(reloaded) << reloaded.error();

    const auto bareShot = dir.path() / "bare.png";
    const auto furShot = dir.path() / "fur.png";
    // The same model from the same default view without fur, as the baseline for the pixel
    // comparison.
    ASSERT_EQ(
        runProgram("plumo-view", {model.string(), "--headless", "--screenshot", bareShot.string()}).exitCode,
        0);
    const auto viewed = runProgram("plumo-view", {model.string(), "--fur", fur.string(), "--headless",
                                                  "--screenshot", furShot.string()});
    ASSERT_EQ(viewed.exitCode, 0) << viewed.output;
    const Frame bare = load(bareShot);
    const Frame furry = load(furShot);
    ASSERT_TRUE(bare.image && furry.image);

    // Fur beyond the silhouette: pixels that are background in the bare frame but not in the furry one, on
    // the left and right thirds of the picture (the mask splits the ball into a left and a right half).
    const glm::vec4 background = bare.image->getPixel(0, 0);
    const int width = bare.image->width();
    int left = 0;
    int right = 0;
    for (int y = 0; y < bare.image->height(); ++y) {
        for (int x = 0; x < width; ++x) {
            // Skips pixels where the bare ball already shows and pixels that the fur leaves
            // unchanged. What remains is fur seen against the background.
            if (glm::length(glm::vec3(bare.image->getPixel(x, y) - background)) > 0.02f ||
                !furry.differs(bare, x, y)) {
                continue;
            }
            // The middle third counts for neither side, because fur above and below the ball near
            // the centre line could belong to either half.
            left += x < width / 3 ? 1 : 0;
            right += x >= 2 * width / 3 ? 1 : 0;
        }
    }
    // Either side may be the furry one, so the test does not depend on the camera's direction. The
    // bare side may have less than a fiftieth of the other: with 1000 pixels on one side, fewer
    // than 20 on the other.
    EXPECT_GT(std::max(left, right), 200) << left << " / " << right;
    EXPECT_LT(std::min(left, right), std::max(left, right) / 50) << left << " / " << right;
}

using PlumoGroomExport = plumo::test::TestWorld;

// Exports fur placed on a skinned ball and checks that the file has the model's two joints by name
// and parent, that they rest where the model has them, and that fur vertices follow the joint of
// the skin they grow from.
TEST_F(PlumoGroomExport, BindsTheFurToTheModelsSkeleton) {
    plumo::test::TempDir dir;
    const auto model = dir.path() / "ball.gltf";
    const auto fur = dir.path() / "ball.fur";
    const auto exported = dir.path() / "ball_fur.gltf";
    writeSphere(model, true);
    const auto placed = runProgram(
        "plumo-groom", {"place", model.string(), "-o", fur.string(), "--spacing", "0.105", "--clumps", "0"});
    ASSERT_EQ(placed.exitCode, 0) << placed.output;
    const auto exportRun =
        runProgram("plumo-groom", {"export", model.string(), fur.string(), "-o", exported.string()});
    ASSERT_EQ(exportRun.exitCode, 0) << exportRun.output;
    EXPECT_NE(exportRun.output.find("bound to a skin of 2 joints"), std::string::npos) << exportRun.output;

    const auto source = engine::GltfLoader::load(model);
    const auto reloaded = engine::GltfLoader::load(exported);
    // When the export did load, the failure must lie with the source model, so the message picks
    // that error.
    ASSERT_TRUE(source && reloaded) << (reloaded ? source.error() : reloaded.error());
    ASSERT_EQ(reloaded->skins.size(), 1u);
    const auto& joints = reloaded->skins[0].joints;
    ASSERT_EQ(joints.size(), 2u);
    EXPECT_EQ(reloaded->nodes[static_cast<std::size_t>(joints[0])].name, "hips");
    EXPECT_EQ(reloaded->nodes[static_cast<std::size_t>(joints[1])].name, "head");
    // Joints and parents are both node numbers of the exported file, so they can be compared
    // directly.
    EXPECT_EQ(reloaded->nodes[static_cast<std::size_t>(joints[1])].parent, joints[0]);
    const auto& furMesh = *reloaded->meshes.at(0).mesh;
    const auto& bindposes = furMesh.bindposes();
    ASSERT_EQ(bindposes.size(), 2u);

    // The skeleton comes back where the model has it, and each joint's inverse bind matrix undoes its
    // placement, so the bound fur rests where it was drawn.
    auto* sourceSkin = engine::GltfLoader::loadIntoScene(model)
                           .value()
                           ->getComponentInChildren<engine::SkinnedMeshRenderer>();
    auto* furSkin = engine::GltfLoader::loadIntoScene(exported)
                        .value()
                        ->getComponentInChildren<engine::SkinnedMeshRenderer>();
    ASSERT_TRUE(sourceSkin && furSkin);
    ASSERT_EQ(furSkin->bones.size(), 2u);
    // Goes through the bones by position, which also checks that the export keeps the model's
    // joint order.
    for (std::size_t b = 0; b < 2; ++b) {
        const glm::mat4 rest = furSkin->bones[b]->localToWorldMatrix() * bindposes[b];
        const glm::mat4 modelPlacement = sourceSkin->bones[b]->localToWorldMatrix();
        const glm::mat4 again = furSkin->bones[b]->localToWorldMatrix();
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r) {
                // glm indexes a matrix by column and then row, and c == r is the diagonal of the
                // identity. The tolerance allows for inverting the matrices and storing the values
                // as floats.
                EXPECT_NEAR(rest[c][r], c == r ? 1.0f : 0.0f, 1e-4f) << b;
                EXPECT_NEAR(again[c][r], modelPlacement[c][r], 1e-4f) << b;
                EXPECT_NEAR(bindposes[b][c][r], sourceSkin->sharedMesh()->bindposes()[b][c][r], 1e-4f) << b;
            }
        }
    }

    // Every fur vertex keeps its strand's joint: "head" above the equator, "hips" below.
    const auto& weights = furMesh.boneWeights();
    ASSERT_EQ(weights.size(), static_cast<std::size_t>(furMesh.vertexCount()));
    ASSERT_GT(weights.size(), 100u);
    int checked = 0;
    for (std::size_t v = 0; v < weights.size(); ++v) {
        const float y = furMesh.vertices()[v].y;
        // A strand rooted near the equator can reach across it, so there the height of a vertex
        // does not tell which joint its root has. Vertices within 0.1 of y = 0 are left out.
        if (std::abs(y) < 0.1f) {
            continue;
        }
        // Joint 1 is "head" and 0 is "hips", as checked by name above.
        ASSERT_EQ(weights[v].boneIndex[0], y > 0.0f ? 1 : 0) << v << " at y " << y;
        ASSERT_FLOAT_EQ(weights[v].weight[0], 1.0f) << v;
        ++checked;
    }
    // Makes sure that the band left out above did not swallow most of the fur.
    EXPECT_GT(checked, static_cast<int>(weights.size()) / 2);
}

TEST(PlumoGroomApp, AColourOverrideStrokeColoursTheFurItReaches) {
    plumo::test::TempDir dir;
    const auto model = dir.path() / "ball.gltf";
    const auto fur = dir.path() / "ball.fur";
    writeSphere(model);
    ASSERT_EQ(runProgram("plumo-groom", {"place", model.string(), "-o", fur.string(), "--spacing", "0.025",
                                         "--length", "0.12"})
                  .exitCode,
              0);
    // Reads the fur file as it is at the time of the call, so calling it before and after grooming
    // gives two pictures of the same view.
    const auto shoot = [&](const char* name) {
        const auto png = dir.path() / name;
        const auto viewed = runProgram("plumo-view", {model.string(), "--fur", fur.string(), "--headless",
                                                      "--screenshot", png.string()});
        EXPECT_EQ(viewed.exitCode, 0) << viewed.output;
        return load(png);
    };
    // Counts pixels whose red exceeds both green and blue by more than 0.15. A grey pixel has
    // three equal channels and does not count, however bright it is; the stroke's own colour of
    // 0.9, 0.15, 0.1 does by a wide margin.
    const auto reddish = [](const Frame& frame) {
        int count = 0;
        for (int y = 0; y < frame.image->height(); ++y) {
            for (int x = 0; x < frame.image->width(); ++x) {
                const glm::vec4 c = frame.image->getPixel(x, y);
                count += c.r > c.g + 0.15f && c.r > c.b + 0.15f ? 1 : 0;
            }
        }
        return count;
    };
    const Frame before = shoot("before.png");
    ASSERT_TRUE(before.image);
    // A baseline of zero means that the reddish pixels counted later come from the stroke.
    EXPECT_EQ(reddish(before), 0) << "fur without overrides keeps the coat's colour";

    const auto strokes = dir.path() / "strokes.json";
    // The stroke starts on the ball's surface at z = 0.5 and ends about 0.02 outside it, well
    // within the brush radius of 0.2.
    std::ofstream(strokes) << R"([{"brush": "COLOR_OVERRIDE", "radius": 0.2, "falloff": 0.5, "strength": 1.0,
        "intensity": 1.0, "color": [0.9, 0.15, 0.1], "points": [[0.0, 0.0, 0.5], [0.1, 0.1, 0.5]]}])";
    const auto groomed = runProgram("plumo-groom", {"groom", model.string(), fur.string(), strokes.string()});
    ASSERT_EQ(groomed.exitCode, 0) << groomed.output;
    const Frame after = shoot("after.png");
    ASSERT_TRUE(after.image);
    EXPECT_GT(reddish(after), 2000);
}

/// The share of pixels right of the editor's panels (x ≥ 320) that differ between two frames.
double differingShare(const Frame& a, const Frame& b) {
    // The panels are left out so that changed text or sliders do not count as changes of the fur.
    constexpr int kPanels = 320;
    int differing = 0;
    for (int y = 0; y < a.image->height(); ++y) {
        for (int x = kPanels; x < a.image->width(); ++x) {
            differing += a.differs(b, x, y) ? 1 : 0;
        }
    }
    // The divisor is the whole picture with the panels, so on a frame 1024 pixels wide the result
    // cannot exceed 704 / 1024 = 0.6875. The callers' thresholds are on that scale.
    return static_cast<double>(differing) / (a.image->width() * a.image->height());
}

/// Runs `plumo-groom edit` in a window on a virtual display of its own (so it meets no other test's windows
/// or pointer), driven by `replay`.
plumo::test::ProcessResult runEditor(const std::filesystem::path& dir, const std::filesystem::path& model,
                                     const std::filesystem::path& fur, const nlohmann::json& replay) {
    // The replay and the log have fixed names in dir, so a test that runs the editor twice needs a
    // folder for each run.
    const auto replayFile = dir / "replay.json";
    std::ofstream(replayFile) << replay.dump();
    const auto log = dir / "editor.log";
    // The -a option picks a free display number, so tests running at the same time do not collide.
    // The paths stand in single quotes and must not contain one. Both output streams go to the
    // log, and --frames ends the run if the replay does not.
    const std::string command =
        fmt::format("xvfb-run -a -s '-screen 0 1280x1024x24' '{}/plumo-groom' edit '{}' '{}' --replay '{}' "
                    "--frames 400 > '{}' 2>&1",
                    PLUMO_BIN_DIR, model.string(), fur.string(), replayFile.string(), log.string());
    // std::system returns a wait status, not the exit code itself: an exit with 1 commonly comes
    // back as 256. xvfb-run passes on the status of the program it ran.
    const int exitCode = WEXITSTATUS(std::system(command.c_str()));
    std::ifstream in(log);
    return {exitCode, std::string((std::istreambuf_iterator<char>(in)), {})};
}

TEST(PlumoGroomEditor, TakesAStrokeFromInjectedInputUndoesItAndSaves) {
    plumo::test::TempDir dir;
    const auto model = dir.path() / "ball.gltf";
    const auto fur = dir.path() / "ball.fur";
    writeSphere(model);
    ASSERT_EQ(runProgram("plumo-groom", {"place", model.string(), "-o", fur.string(), "--spacing", "0.017"})
                  .exitCode,
              0);

    // Pointer positions are screen pixels from the bottom left; the ball sits in the middle of the 1024 × 768
    // frame. The stroke shortens the fur under it to nothing.
    nlohmann::json replay = nlohmann::json::array();
    // Adds a screenshot event at the given frame. Events are added in frame order throughout.
    const auto shot = [&](int frame, const char* name) {
        replay.push_back({{"frame", frame}, {"screenshot", (dir.path() / name).string()}});
    };
    shot(10, "before.png");
    // The same stroke as heightStroke, written out because a screenshot comes between its last
    // move and the release.
    replay.push_back({{"frame", 11}, {"brush", "HEIGHT"}, {"radius", 0.25}, {"intensity", 0.0}});
    replay.push_back({{"frame", 12}, {"down", {470, 384}}});
    for (int i = 0; i < 8; ++i) {
        replay.push_back({{"frame", 13 + i}, {"move", {470 + 12 * i, 384}}});
    }
    // Taken with the button still down, so it shows the fur as the running stroke has changed it.
    shot(22, "stroke.png");
    replay.push_back({{"frame", 24}, {"up", {554, 384}}});
    replay.push_back({{"frame", 25}, {"move", {1000, 20}}}); // off the ball: no brush circle
    // The undo comes after the release at frame 24, when the stroke is complete and can be taken
    // back as one step.
    replay.push_back({{"frame", 26}, {"key", "ctrl+z"}});
    shot(30, "undo.png");
    // Saving after the undo is what lets the groom file show whether the undo reached the data and
    // not just the picture.
    replay.push_back({{"frame", 32}, {"save", true}});
    replay.push_back({{"frame", 34}, {"quit", true}});
    // Skips where no virtual display can be started; the shell's `command -v` returns nonzero when
    // the program is not found.
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs xvfb-run";
    }
    const auto edited = runEditor(dir.path(), model, fur, replay);
    ASSERT_EQ(edited.exitCode, 0) << edited.output;
    // The pointer positions in the replay are meant for this window size, so another size would
    // put the stroke elsewhere.
    EXPECT_NE(edited.output.find("(window, 1024x768)"), std::string::npos) << edited.output;
    EXPECT_NE(edited.output.find("Saved " + fur.string()), std::string::npos) << edited.output;

    const Frame before = load(dir.path() / "before.png");
    const Frame stroke = load(dir.path() / "stroke.png");
    const Frame undone = load(dir.path() / "undo.png");
    ASSERT_TRUE(before.image && stroke.image && undone.image);
    // The undo is measured against the stroke's own change. If the stroke changed 0.02 of the
    // picture, less than 0.005 may still differ afterwards.
    const double strokeChange = differingShare(before, stroke);
    EXPECT_GT(strokeChange, 0.005) << "the stroke shows";
    EXPECT_LT(differingShare(before, undone), strokeChange / 4) << "the undo brings the fur back";

    PlumoGroomingTool::FurContainer asset;
    ASSERT_TRUE(asset.loadFromFile(fur));
    PlumoGroomingTool::GroomContainer groom;
    ASSERT_TRUE(groom.loadFromFile(dir.path() / "ball.groom", asset));
    for (const auto& g : *groom.layers[0]->strandsGroomOneToOne.get()) {
        // 0.49 is the height that `place` gives each strand, so one shortened strand left over
        // fails the test.
        ASSERT_FLOAT_EQ(g.scale.y, 0.49f) << "the saved groom is the one from before the undone stroke";
    }
}

TEST(PlumoGroomEditor, SavesFromItsSaveButtonAndCtrlSAndTheStrokeIsThereAfterReloading) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs xvfb-run";
    }
    // The Save button is the first widget of the brush panel, at the top left of the window (pointer
    // positions are pixels from the bottom left of the 1024 × 768 window).
    const nlohmann::json button = {{{"frame", 28}, {"down", {50, 724}}}, {{"frame", 30}, {"up", {50, 724}}}};
    // The doubled outer braces make this a list with one event, so the loop below can add either
    // way's events in the same manner.
    const nlohmann::json keys = {{{"frame", 28}, {"key", "ctrl+s"}}};
    for (const auto& [way, save] : {std::pair{"the Save button", button}, std::pair{"Ctrl+S", keys}}) {
        SCOPED_TRACE(way);
        // Each way of saving gets a fresh folder, so the file that the first one saved cannot pass
        // for the second one's.
        plumo::test::TempDir dir;
        const auto model = dir.path() / "ball.gltf";
        const auto fur = dir.path() / "ball.fur";
        writeSphere(model);
        ASSERT_EQ(
            runProgram("plumo-groom", {"place", model.string(), "-o", fur.string(), "--spacing", "0.017"})
                .exitCode,
            0);
        nlohmann::json replay = heightStroke();
        // Leaves the ball after the release at frame 24 and before the save at frame 28.
        replay.push_back({{"frame", 25}, {"move", {1000, 20}}});
        for (const auto& event : save) {
            replay.push_back(event);
        }
        // The last save event is at frame 30, so there are some frames left to handle the click
        // before the program ends.
        replay.push_back({{"frame", 40}, {"quit", true}});
        const auto edited = runEditor(dir.path(), model, fur, replay);
        ASSERT_EQ(edited.exitCode, 0) << edited.output;
        EXPECT_NE(edited.output.find("Saved " + fur.string()), std::string::npos) << edited.output;

        // The folder still held the untouched groom from `place`, so shortened strands in it prove
        // that the save wrote the stroke.
        expectShortenedStrandsSaved(fur, dir.path() / "ball.groom");
    }
}

TEST(PlumoGroomEditor, AStrokeChangesTheGroomWhileTheFrameRunsOnTheGlDevice) {
    // The brush kernels run on the CPU device and read the fur the GL device wrote.
    std::string why;
    // Skipped with the reason where no GL compute context can be opened.
    if (!plumo::test::openComputeContext(why)) {
        GTEST_SKIP() << why;
    }
    plumo::test::TempDir dir;
    const auto model = dir.path() / "ball.gltf";
    const auto fur = dir.path() / "ball.fur";
    writeSphere(model);
    ASSERT_EQ(runProgram("plumo-groom", {"place", model.string(), "-o", fur.string(), "--spacing", "0.017"})
                  .exitCode,
              0);
    nlohmann::json replay = heightStroke();
    replay.push_back({{"frame", 26}, {"save", true}});
    replay.push_back({{"frame", 28}, {"quit", true}});
    // This run is headless and needs no virtual display, so it starts the program directly instead
    // of through runEditor.
    const auto replayFile = dir.path() / "replay.json";
    std::ofstream(replayFile) << replay.dump();
    const auto edited =
        runProgram("plumo-groom", {"edit", model.string(), fur.string(), "--headless", "--replay",
                                   replayFile.string(), "--frames", "100", "--compute", "gl"});
    ASSERT_EQ(edited.exitCode, 0) << edited.output;
    // Makes sure that the frame did run on the GL device; on the CPU device the test would pass
    // without covering the mix of the two.
    EXPECT_NE(edited.output.find("Compute device: gl (--compute asks for gl"), std::string::npos)
        << edited.output;
    EXPECT_EQ(edited.output.find("error"), std::string::npos) << edited.output;
    EXPECT_NE(edited.output.find("Saved " + fur.string()), std::string::npos) << edited.output;

    expectShortenedStrandsSaved(fur, dir.path() / "ball.groom");
}

TEST(PlumoGroomEditor, ABrushStoredForAModelOfAnotherSizeStartsAtOneThatSuitsThisOne) {
    plumo::test::TempDir dir;
    const auto model = dir.path() / "small.gltf";
    const auto fur = dir.path() / "small.fur";
    const auto groomPath = dir.path() / "small.groom";
    // A ball 0.01 across, small enough that a brush made for a larger model covers it completely.
    writeSphere(model, false, 0.005f);
    ASSERT_EQ(runProgram("plumo-groom", {"place", model.string(), "-o", fur.string()}).exitCode, 0);
    {
        // Plants the unsuitable brush size in the groom file. The inner scope drops these
        // containers, and the ones after the run are read anew from disk.
        PlumoGroomingTool::FurContainer asset;
        ASSERT_TRUE(asset.loadFromFile(fur));
        PlumoGroomingTool::GroomContainer groom;
        ASSERT_TRUE(groom.loadFromFile(groomPath, asset));
        groom.painterProperties()->brushSize = 0.1f; // twenty times the ball's radius
        ASSERT_TRUE(groom.saveToFile(groomPath, asset));
    }
    const auto replay = dir.path() / "replay.json";
    // The replay saves without painting, so the corrected brush size gets into the file where it
    // can be checked.
    std::ofstream(replay) << R"([{"frame": 5, "save": true}, {"frame": 7, "quit": true}])";
    const auto edited = runProgram("plumo-groom", {"edit", model.string(), fur.string(), "--headless",
                                                   "--replay", replay.string(), "--frames", "100"});
    ASSERT_EQ(edited.exitCode, 0) << edited.output;
    EXPECT_NE(edited.output.find("The brush size 0.1 does not suit"), std::string::npos) << edited.output;
    PlumoGroomingTool::FurContainer asset;
    ASSERT_TRUE(asset.loadFromFile(fur));
    PlumoGroomingTool::GroomContainer groom;
    ASSERT_TRUE(groom.loadFromFile(groomPath, asset));
    // The expected size is 0.06 of the ball's diameter: 0.06 × 0.01 = 0.0006.
    EXPECT_NEAR(groom.painterProperties()->brushSize, 0.06f * 0.01f, 1e-5f);
}

TEST(PlumoGroomEditor, RefusesAReplayWithAnEventItCannotPlay) {
    plumo::test::TempDir dir;
    const auto model = dir.path() / "ball.gltf";
    const auto fur = dir.path() / "ball.fur";
    writeSphere(model);
    ASSERT_EQ(runProgram("plumo-groom", {"place", model.string(), "-o", fur.string()}).exitCode, 0);
    // Each row pairs a replay with a piece of the message it must cause. The rows cover points of
    // wrong length or type, values of the wrong kind, a missing frame number, an event that is no
    // object and a file that is no list. The numbers in the messages count events from 0.
    const struct {
        const char* replay;
        const char* says;
    } cases[] = {
        {R"([{"frame": 3, "down": []}])", R"(event 0 has "down": [], not a screen point of two numbers)"},
        {R"([{"frame": 3, "save": true}, {"frame": 4, "orbit_move": [5]}])",
         R"(event 1 has "orbit_move": [5])"},
        {R"([{"frame": 3, "move": ["a", 2]}])", R"("move": ["a",2], not a screen point)"},
        {R"([{"frame": 3, "wheel": "in"}])", R"("wheel": "in", not a number)"},
        {R"([{"frame": 3, "quit": 1}])", R"("quit": 1, not true or false)"},
        {R"([{"down": [1, 2]}])", R"(event 0 has no whole-number "frame")"},
        {R"([7])", "event 0 is not an object"},
        {R"({"frame": 3})", "it is not a list of events"},
    };
    for (const auto& c : cases) {
        const auto replay = dir.path() / "replay.json";
        // Opening the stream empties the file, so nothing of the previous row's longer text stays
        // behind.
        std::ofstream(replay) << c.replay;
        const auto edited = runProgram("plumo-groom", {"edit", model.string(), fur.string(), "--headless",
                                                       "--replay", replay.string(), "--frames", "20"});
        // Status 1 and not 2: the command line is right, it is the file it names that cannot be
        // used.
        EXPECT_EQ(edited.exitCode, 1) << c.replay << "\n" << edited.output;
        EXPECT_NE(edited.output.find("cannot read the replay"), std::string::npos) << edited.output;
        EXPECT_NE(edited.output.find(c.says), std::string::npos) << c.replay << "\n" << edited.output;
    }
}

TEST(PlumoGroomEditor, OrbitsByDragAndWheelAndPreviewsStrandsThatAreNotSaved) {
    plumo::test::TempDir dir;
    const auto model = dir.path() / "ball.gltf";
    const auto fur = dir.path() / "ball.fur";
    writeSphere(model);
    // Very wide spacing leaves most of the ball bare, so that single preview strands can be seen
    // in the pictures.
    ASSERT_EQ(runProgram("plumo-groom", {"place", model.string(), "-o", fur.string(), "--spacing", "0.305"})
                  .exitCode,
              0);
    PlumoGroomingTool::FurContainer placed;
    ASSERT_TRUE(placed.loadFromFile(fur));
    // The count before editing, compared at the end with the saved one to show that the previews
    // stayed out of the file.
    const std::size_t strands = placed.layerStrandsList.at(0)->layerHairStrands.size();

    // A right-button drag turns the view, wheel steps bring it closer, and with previewing on two clicks on
    // the ball add a strand each (pointer positions in pixels from the bottom left).
    nlohmann::json replay = nlohmann::json::array();
    const auto shot = [&](int frame, const char* name) {
        replay.push_back({{"frame", frame}, {"screenshot", (dir.path() / name).string()}});
    };
    shot(10, "start.png");
    replay.push_back({{"frame", 11}, {"orbit_down", {600, 300}}});
    // Moves from (620, 308) at frame 12 to (720, 348) at frame 17, and the button is released at
    // that last point.
    for (int i = 1; i <= 6; ++i) {
        replay.push_back({{"frame", 11 + i}, {"orbit_move", {600 + 20 * i, 300 + 8 * i}}});
    }
    replay.push_back({{"frame", 18}, {"orbit_up", {720, 348}}});
    shot(20, "turned.png");
    // Comes after the drag has ended, so "closer.png" differs from "turned.png" by the zoom alone.
    replay.push_back({{"frame", 21}, {"wheel", 4}});
    shot(24, "closer.png");
    replay.push_back({{"frame", 25}, {"preview", true}});
    // Each click is pressed and released at one point, so it places a strand and does not draw a
    // stroke.
    replay.push_back({{"frame", 26}, {"down", {620, 384}}});
    replay.push_back({{"frame", 27}, {"up", {620, 384}}});
    replay.push_back({{"frame", 28}, {"down", {660, 420}}});
    replay.push_back({{"frame", 29}, {"up", {660, 420}}});
    // Takes the pointer off the ball before the next screenshot, so no brush circle is counted as
    // a preview.
    replay.push_back({{"frame", 30}, {"move", {1000, 20}}});
    shot(34, "previewed.png");
    replay.push_back({{"frame", 36}, {"preview", false}});
    shot(40, "ended.png");
    // Saved after previewing has ended; the strand count in the file must then be the one from
    // `place`.
    replay.push_back({{"frame", 42}, {"save", true}});
    replay.push_back({{"frame", 44}, {"quit", true}});
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs xvfb-run";
    }
    const auto edited = runEditor(dir.path(), model, fur, replay);
    ASSERT_EQ(edited.exitCode, 0) << edited.output;
    EXPECT_NE(edited.output.find("2 preview strand(s), not saved"), std::string::npos) << edited.output;
    EXPECT_NE(edited.output.find("Saved " + fur.string()), std::string::npos) << edited.output;

    const Frame start = load(dir.path() / "start.png");
    const Frame turned = load(dir.path() / "turned.png");
    const Frame closer = load(dir.path() / "closer.png");
    const Frame previewed = load(dir.path() / "previewed.png");
    const Frame ended = load(dir.path() / "ended.png");
    ASSERT_TRUE(start.image && turned.image && closer.image && previewed.image && ended.image);
    EXPECT_GT(differingShare(start, turned), 0.02) << "the drag turns the view";
    // A point near the right edge, clear of both the panels and the ball.
    const glm::vec4 background = start.image->getPixel(1000, 10);
    // Counts the pixels right of the panels that stand out from the background, a measure of how
    // large the ball appears.
    const auto ballPixels = [&](const Frame& frame) {
        int count = 0;
        for (int y = 0; y < frame.image->height(); ++y) {
            for (int x = 320; x < frame.image->width(); ++x) {
                count += glm::length(glm::vec3(frame.image->getPixel(x, y) - background)) > 0.05f ? 1 : 0;
            }
        }
        return count;
    };
    // Four wheel steps must make the ball cover more than one and a half times as many pixels as
    // before.
    EXPECT_GT(ballPixels(closer), ballPixels(turned) * 3 / 2) << "the wheel zooms in";
    // The previews show around the clicks, and go again when previewing ends.
    const auto aroundClicks = [](const Frame& a, const Frame& b) {
        int differing = 0;
        for (int y = 330; y < 460; ++y) {
            for (int x = 580; x < 720; ++x) {
                differing += a.differs(b, x, y) ? 1 : 0;
            }
        }
        return differing;
    };
    // "closer.png" is the right baseline: the view is already the final one and no preview is
    // there yet.
    const int previewPixels = aroundClicks(previewed, closer);
    EXPECT_GT(previewPixels, 150);
    // Compared with the previews' own size: had they changed 500 pixels, fewer than 50 may still
    // differ.
    EXPECT_LT(aroundClicks(ended, closer), previewPixels / 10);

    PlumoGroomingTool::FurContainer saved;
    ASSERT_TRUE(saved.loadFromFile(fur));
    EXPECT_EQ(saved.layerStrandsList.at(0)->layerHairStrands.size(), strands) << "previews are not saved";
    PlumoGroomingTool::GroomContainer groom;
    EXPECT_TRUE(groom.loadFromFile(dir.path() / "ball.groom", saved));
}

TEST(PlumoGroomApp, BadArgumentsAndFiles) {
    plumo::test::TempDir dir;
    // The rows are no arguments at all, a subcommand without files, one without its output, an
    // unknown one and a negative clump count. All count as wrong use and give status 2, so none of
    // the named files has to exist.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"place"},
                                                 {"place", "x.glb"},
                                                 {"bogus"},
                                                 {"place", "x.glb", "-o", "y.fur", "--clumps", "-1"}}) {
        // The first row is empty, so its first argument must not be read for the message.
        EXPECT_EQ(runProgram("plumo-groom", args).exitCode, 2) << (args.empty() ? "" : args[0]);
    }
    const auto unknown = runProgram("plumo-groom", {"bogus", "x.glb"});
    EXPECT_NE(unknown.output.find("unknown subcommand \"bogus\""), std::string::npos) << unknown.output;
    const auto junk = dir.path() / "junk.glb";
    std::ofstream(junk) << "not a model";
    // From here on the command lines are right and the files are not, which gives status 1.
    const auto r = runProgram("plumo-groom", {"place", junk.string(), "-o", (dir.path() / "a.fur").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("cannot load"), std::string::npos) << r.output;
    const auto info = runProgram("plumo-groom", {"info", junk.string()});
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_NE(info.output.find("Could not load the fur asset"), std::string::npos) << info.output;
    const auto view = runProgram("plumo-view", {junk.string(), "--fur", junk.string(), "--headless"});
    EXPECT_EQ(view.exitCode, 1);
    // A file that is not what it says: one line of error, in the tools' words.
    const auto broken = dir.path() / "broken.gltf";
    // JSON that breaks off after a key, so the parser itself fails and not a later check of the
    // model.
    std::ofstream(broken) << R"({"asset": )";
    for (const auto& [program, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"plumo-view", {broken.string(), "--headless"}},
             {"plumo-groom", {"place", broken.string(), "-o", (dir.path() / "b.fur").string()}},
             {"plumo-groom", {"info", broken.string()}}}) {
        SCOPED_TRACE(program + " " + args[0]);
        const auto result = runProgram(program, args);
        EXPECT_EQ(result.exitCode, 1);
        const std::size_t error = result.output.find("error: ");
        ASSERT_NE(error, std::string::npos) << result.output;
        // The first line break after "error: " must be the last character of the output. This
        // rules out both a message of several lines and anything printed after it.
        EXPECT_EQ(result.output.find('\n', error), result.output.size() - 1)
            << "one line, the last: " << result.output;
        // The parser's own exception text and the library's error prefix must not reach the user.
        EXPECT_EQ(result.output.find("json.exception"), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("Plumo error"), std::string::npos) << result.output;
    }
}

TEST(PlumoGroomApp, DefaultPlacementFollowsTheModelsSize) {
    // The same ball at centimetre, metre and hectometre size: about as many strands, as long for its size.
    plumo::test::TempDir dir;
    std::vector<std::size_t> counts;
    // The sizes span a factor of 10000. Defaults given in fixed units would bury the small ball in
    // fur or leave the large one nearly bare.
    for (const float radius : {0.005f, 0.5f, 50.0f}) {
        SCOPED_TRACE(radius);
        const auto model = dir.path() / fmt::format("ball{}.gltf", radius);
        const auto fur = dir.path() / fmt::format("ball{}.fur", radius);
        writeSphere(model, false, radius);
        const auto placed = runProgram("plumo-groom", {"place", model.string(), "-o", fur.string()});
        ASSERT_EQ(placed.exitCode, 0) << placed.output;
        PlumoGroomingTool::FurContainer asset;
        ASSERT_TRUE(asset.loadFromFile(fur));
        PlumoGroomingTool::GroomContainer groom;
        ASSERT_TRUE(groom.loadFromFile(PlumoGroomingTool::FurCreatorExtensions::groomPathFor(fur), asset));
        counts.push_back(asset.layerStrandsList.at(0)->layerHairStrands.size());
        // Wide bounds for a usable default; the closer check that the sizes agree comes after the
        // loop.
        EXPECT_GT(counts.back(), 3000u);
        EXPECT_LT(counts.back(), 20000u);
        // Untouched strands: 0.12 card heights × maxHeight × groom height 0.49, 4 % of the ball's diameter.
        EXPECT_NEAR(0.12f * groom.layers[0]->maxHeight * 0.49f, 0.04f * 2.0f * radius, 1e-3f * radius);
        // The default brush is 6 % of the diameter, so 0.06 for the ball of radius 0.5 and 6 for
        // the one of radius 50. The tolerance grows with the radius, or it would mean nothing for
        // the smallest ball.
        EXPECT_NEAR(groom.painterProperties()->brushSize, 0.06f * 2.0f * radius, 1e-3f * radius);
    }
    // The same scatter at each size, but for rounding.
    EXPECT_NEAR(static_cast<double>(counts[0]), static_cast<double>(counts[1]), counts[1] * 0.01);
    // Small and large are each held against the middle size to within 1 %: with 10000 strands
    // there, at most 100 more or fewer.
    EXPECT_NEAR(static_cast<double>(counts[2]), static_cast<double>(counts[1]), counts[1] * 0.01);
}

TEST(PlumoGroomApp, RefusesOptionValuesAndOutputPathsItCannotUse) {
    plumo::test::TempDir dir;
    const auto model = dir.path() / "ball.gltf";
    const auto fur = dir.path() / "ball.fur";
    writeSphere(model);
    const std::string m = model.string();
    const std::string o = (dir.path() / "out.fur").string();
    // Each row has the option and its value at positions 4 and 5, which the trace below relies on.
    // 1e39 is an ordinary number in text but larger than a float can hold.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"place", m, "-o", o, "--spacing", "nan"},
                                               {"place", m, "-o", o, "--spacing", "-0.1"},
                                               {"place", m, "-o", o, "--width", "1e39"},
                                               {"place", m, "-o", o, "--width", "nan"},
                                               {"place", m, "-o", o, "--length", "inf"},
                                               {"place", m, "-o", o, "--strands", "0"},
                                               {"place", m, "-o", o, "--strands", "1e12"}}) {
        SCOPED_TRACE(args[4] + " " + args[5]);
        const auto r = runProgram("plumo-groom", args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        // A refused option must not leave an output file behind.
        EXPECT_FALSE(std::filesystem::exists(o));
    }
    // The status is that of a bad option although this test creates no c.hair, so the width has to
    // be refused ahead of any complaint about the file.
    EXPECT_EQ(runProgram("plumo-hair", {"import", "c.hair", m, "-o", o, "--width", "nan"}).exitCode, 2);
    // A spacing that would place millions of strands says so instead of working for minutes.
    const auto dense = runProgram("plumo-groom", {"place", m, "-o", o, "--spacing", "1e-5"});
    // The spacing is a valid number, and it takes the model to see that it gives too many strands.
    // That makes it a failed run with status 1, not wrong use with status 2.
    EXPECT_EQ(dense.exitCode, 1) << dense.output;
    EXPECT_NE(dense.output.find("give a larger --spacing"), std::string::npos) << dense.output;
    EXPECT_FALSE(std::filesystem::exists(o));

    // `export` and `groom` below need fur that fits the model, so that the output path is their
    // one reason to fail.
    ASSERT_EQ(runProgram("plumo-groom", {"place", m, "-o", fur.string(), "--spacing", "0.105"}).exitCode, 0);
    const auto keep = dir.path() / "keep.fur";
    std::ofstream(keep) << "the user's own file";
    const auto link = dir.path() / "link.fur";
    std::filesystem::create_symlink(keep, link);
    const auto missing = dir.path() / "no such folder" / "out";
    const auto script = dir.path() / "strokes.json";
    // An empty list of strokes is a valid script that changes nothing.
    std::ofstream(script) << "[]";
    struct Target {
        std::filesystem::path path;
        const char* message;
    };
    // The link points to an existing ordinary file, so it is refused for being a link and not for
    // what it leads to.
    for (const Target& target : {Target{"/dev/null", "not a regular file"}, Target{link, "symbolic link"},
                                 Target{missing, "does not exist"}}) {
        SCOPED_TRACE(target.path.string());
        // The four subcommands that write files. `edit` takes no output path: the fur it opens is
        // also the one it saves, so the target stands in that place.
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"place", m, "-o", target.path.string()},
                 {"export", m, fur.string(), "-o", target.path.string()},
                 {"groom", m, fur.string(), script.string(), "-o", target.path.string()},
                 {"edit", m, target.path.string(), "--headless", "--frames", "1"}}) {
            SCOPED_TRACE(args[0]);
            const auto r = runProgram("plumo-groom", args);
            EXPECT_EQ(r.exitCode, 1) << r.output;
            EXPECT_NE(r.output.find(target.message), std::string::npos) << r.output;
        }
    }
    // Checked along with the contents below, because a tool could do harm in two ways: by writing
    // through the link into the user's file, or by putting a new file in the link's place.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    std::ifstream in(keep);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own file");
    // The missing folder must not have been created on the way to the error.
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

TEST(PlumoGroomApp, FurOfAnotherModelIsRefusedByEveryTool) {
    plumo::test::TempDir dir;
    const auto model = dir.path() / "ball.gltf";
    const auto fur = dir.path() / "ball.fur";
    writeSphere(model);
    ASSERT_EQ(runProgram("plumo-groom", {"place", model.string(), "-o", fur.string(), "--spacing", "0.105"})
                  .exitCode,
              0);
    const auto script = dir.path() / "strokes.json";
    // With no strokes in the script, `groom` has nothing to fail on but the model that does not
    // match.
    std::ofstream(script) << "[]";
    // Fewer vertices than the fur names, and as many vertices as the fur names on other triangles.
    for (const int segments : {12, 96}) {
        SCOPED_TRACE(segments);
        const auto other = dir.path() / fmt::format("other{}.gltf", segments);
        writeSphere(other, false, 0.5f, segments);
        const auto exported = dir.path() / "other_fur.glb";
        for (const auto& [program, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
                 {"plumo-groom", {"export", other.string(), fur.string(), "-o", exported.string()}},
                 {"plumo-groom", {"info", fur.string(), other.string()}},
                 {"plumo-groom",
                  {"groom", other.string(), fur.string(), script.string(), "-o",
                   (dir.path() / "g.fur").string()}},
                 {"plumo-view", {other.string(), "--fur", fur.string(), "--headless", "--frames", "1"}}}) {
            SCOPED_TRACE(program + " " + args[0]);
            const auto r = runProgram(program, args);
            EXPECT_EQ(r.exitCode, 1) << r.output;
            EXPECT_NE(r.output.find("does not belong to"), std::string::npos) << r.output;
            // The mismatch has to be found by the tool's own check, in its own words, before the
            // library runs into it.
            EXPECT_EQ(r.output.find("Plumo error"), std::string::npos) << r.output;
        }
        // Looked at after all four runs, since `export` is the one that would have written it.
        EXPECT_FALSE(std::filesystem::exists(exported));
    }
}

TEST(PlumoGroomApp, AStrokeScriptSetsTheLayersRangesSoStrandsGrowPastTheirLongest) {
    plumo::test::TempDir dir;
    const auto model = dir.path() / "ball.gltf";
    const auto fur = dir.path() / "ball.fur";
    writeSphere(model);
    ASSERT_EQ(runProgram("plumo-groom", {"place", model.string(), "-o", fur.string(), "--spacing", "0.105"})
                  .exitCode,
              0);
    const auto strokes = dir.path() / "strokes.json";
    // The entries are played in order, so the layer's new range is in place before the stroke
    // drives the height to its full value. As above, the brush covers the whole ball.
    std::ofstream(strokes) << R"([
        {"layer": {"maxHeight": 6.0}},
        {"brush": "HEIGHT", "radius": 0.8, "falloff": 0.0, "strength": 1.0, "intensity": 1.0,
         "points": [[0.0, 0.0, 0.0], [0.0, 0.01, 0.0]]}
    ])";
    const auto groomed = runProgram("plumo-groom", {"groom", model.string(), fur.string(), strokes.string()});
    ASSERT_EQ(groomed.exitCode, 0) << groomed.output;
    PlumoGroomingTool::FurContainer asset;
    ASSERT_TRUE(asset.loadFromFile(fur));
    PlumoGroomingTool::GroomContainer groom;
    ASSERT_TRUE(groom.loadFromFile(dir.path() / "ball.groom", asset));
    EXPECT_FLOAT_EQ(groom.layers[0]->maxHeight, 6.0f);
    // These matrices come from the fur file, not the groom, so they show that `groom` wrote the
    // new lengths into the strands too. The least height is 6.0 × 0.75 = 4.5, less a little for
    // rounding.
    for (const auto& strand : *asset.layerStrandsList[0]->layerHairStrands.get()) {
        // Full height less at most a quarter at random.
        ASSERT_GE(strand.scaleMatrix.y, 4.5f - 1e-3f);
    }
    // A value of the wrong type, a range name that does not exist and a negative width.
    for (const char* bad : {R"([{"layer": {"maxHeight": "long"}}])", R"([{"layer": {"height": 1}}])",
                            R"([{"layer": {"maxWidth": -1}}])"}) {
        std::ofstream(strokes) << bad;
        const auto r = runProgram("plumo-groom", {"groom", model.string(), fur.string(), strokes.string()});
        EXPECT_EQ(r.exitCode, 1) << bad;
        EXPECT_NE(r.output.find("bad stroke script"), std::string::npos) << r.output;
    }
}

// Writes the ball a second time with its one primitive listed 1000 times. The loader must give the
// same mesh for both, and fur placed on the plain model must fit the repeated one.
TEST(PlumoGroomApp, APrimitiveRepeatedInItsMeshIsReadOnce) {
    plumo::test::TempDir dir;
    const auto model = dir.path() / "ball.gltf";
    const auto repeated = dir.path() / "repeated.gltf";
    const auto fur = dir.path() / "ball.fur";
    writeSphere(model);
    std::ifstream in(model);
    nlohmann::json gltf = nlohmann::json::parse(in);
    auto& primitives = gltf["meshes"][0]["primitives"];
    // A copy, because push_back can move the array's elements and a reference to the first one
    // would then dangle.
    const nlohmann::json primitive = primitives[0];
    // Starts at 1 since the original is already there: 999 copies are added, the number that
    // `info` must report.
    for (int copy = 1; copy < 1000; ++copy) {
        primitives.push_back(primitive);
    }
    std::ofstream(repeated) << gltf.dump();
    const auto once = engine::GltfLoader::load(model);
    const auto thousand = engine::GltfLoader::load(repeated);
    ASSERT_TRUE(once && thousand);
    // Equal vertex counts show that the copies were dropped and not merged into one large mesh,
    // which would have 1000 times as many.
    EXPECT_EQ(thousand->meshes.at(0).mesh->vertexCount(), once->meshes.at(0).mesh->vertexCount());
    EXPECT_EQ(thousand->meshes.at(0).mesh->subMeshCount(), 1);
    // The fur of the plain model is the fur of the repeated one.
    ASSERT_EQ(runProgram("plumo-groom", {"place", model.string(), "-o", fur.string(), "--spacing", "0.105"})
                  .exitCode,
              0);
    const auto info = runProgram("plumo-groom", {"info", fur.string(), repeated.string()});
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_NE(info.output.find("repeats 999 of its primitives exactly"), std::string::npos) << info.output;
}

} // namespace
