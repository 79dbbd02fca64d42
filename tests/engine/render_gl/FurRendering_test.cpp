#include "PlumoGroomingTool/Shader/FurStrandTexture.h"
#include "RenderScene.h"

using namespace engine;

namespace {

class FurRenderingTest : public plumo::test::RenderScene {};

/// Two fur cards standing in the xy plane at x = ±0.7, each 1 wide and 1 tall, in the fur's vertex layout
/// (position, normal, tangent, colour, four UV sets: 88 bytes). The left strand is rooted at texture
/// coordinate (0.25, 0.5), the right one at (0.75, 0.5); their vertex colours (the strands' override
/// colours) are `leftOverride` and `rightOverride`.
std::shared_ptr<Mesh> twoCards(glm::vec4 leftOverride = glm::vec4(0.0f),
                               glm::vec4 rightOverride = glm::vec4(0.0f)) {
    auto mesh = std::make_shared<Mesh>("fur");
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec2> strandUVs, cardUVs, rootUVs;
    std::vector<glm::vec4> colors;
    std::vector<int> indices;
    for (float x : {-0.7f, 0.7f}) {
        const int base = static_cast<int>(vertices.size());
        for (glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(0, 1), glm::vec2(1, 1), glm::vec2(1, 0)}) {
            vertices.emplace_back(x - 0.5f + corner.x, corner.y - 0.5f, 0.0f);
            strandUVs.push_back(corner * 0.5f); // quadrant 0 of the strand atlas
            cardUVs.push_back(corner);
            rootUVs.emplace_back(x < 0.0f ? 0.25f : 0.75f, 0.5f);
            colors.push_back(x < 0.0f ? leftOverride : rightOverride);
        }
        for (int i : {0, 1, 2, 0, 2, 3}) {
            indices.push_back(base + i);
        }
    }
    mesh->setVertices(vertices);
    mesh->setNormals(std::vector<glm::vec3>(vertices.size(), {0.0f, 0.0f, -1.0f}));
    // cross(normal, tangent) × w runs from root to tip (+y).
    mesh->setTangents(std::vector<glm::vec4>(vertices.size(), {1.0f, 0.0f, 0.0f, -1.0f}));
    mesh->setColors(colors);
    mesh->setUVs(0, strandUVs);
    mesh->setUVs(1, cardUVs);
    mesh->setUVs(2, rootUVs);
    mesh->setUVs(3, std::vector<glm::vec2>(vertices.size()));
    mesh->setTriangles(indices);
    return mesh;
}

TEST_F(FurRenderingTest, ShaveMaskHidesTheStrandsRootedOnItsDarkTexels) {
    addCamera();
    auto mesh = twoCards();
    ASSERT_EQ(mesh->vertexLayout().stride(), 88);
    auto fur = std::make_shared<Material>("Fur");
    fur->setTexture("_StrandTexture", PlumoGroomingTool::FurStrandTexture::shared());
    fur->setTexture("_MainColorTexture", solidTexture({1.0f, 0.5f, 0.0f, 1.0f}));
    auto mask = std::make_shared<Texture2D>(2, 1);
    mask->filterMode = FilterMode::Point;
    mask->setPixel(0, 0, glm::vec4(1.0f));          // keep the left strand
    mask->setPixel(1, 0, {0.0f, 0.0f, 0.0f, 1.0f}); // shave the right one
    mask->apply();
    fur->setTexture("_MainTexture", mask);
    addMesh(mesh, fur);

    // Each card's strand is opaque along its middle near the root: x ≈ 19 (left) and 45 (right), y ≈ 27.
    const auto furColored = [](glm::u8vec4 p) { return p.r > 60 && p.r > p.g && p.g > p.b; };
    FrameCapture frame = render();
    EXPECT_TRUE(furColored(frame.screenPixel(19, 27))) << glm::ivec4(frame.screenPixel(19, 27)).r;
    expectPixel(frame, 45, 27, {0, 0, 0});
    expectPixel(frame, 10, 27, {0, 0, 0}); // at the card's side the strand texture is transparent

    mask->setPixel(1, 0, glm::vec4(1.0f)); // grown back
    mask->apply();
    frame = render();
    EXPECT_TRUE(furColored(frame.screenPixel(45, 27)));
}

TEST_F(FurRenderingTest, AnOverrideColourReplacesTheCoatsUnlessItIsBlack) {
    addCamera();
    // Left: a blue override; right: the zero groom's black (0, 0, 0, 1), which is no override.
    auto fur = std::make_shared<Material>("Fur");
    fur->setTexture("_StrandTexture", PlumoGroomingTool::FurStrandTexture::shared());
    fur->setTexture("_MainColorTexture", solidTexture({1.0f, 0.5f, 0.0f, 1.0f}));
    addMesh(twoCards({0.1f, 0.2f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}), fur);
    const FrameCapture frame = render();
    const glm::u8vec4 left = frame.screenPixel(19, 27);
    const glm::u8vec4 right = frame.screenPixel(45, 27);
    EXPECT_TRUE(left.b > 60 && left.b > left.g && left.g > left.r)
        << int(left.r) << " " << int(left.g) << " " << int(left.b);
    EXPECT_TRUE(right.r > 60 && right.r > right.g && right.g > right.b)
        << int(right.r) << " " << int(right.g) << " " << int(right.b);
}

} // namespace
