#include "FurRendererScene.h"
#include "PlumoGroomingTool/runtime/CullAndSortController.h"
#include "PlumoGroomingTool/simulation/VerletNode.h"
#include "PlumoGroomingTool/simulation/VerletRestPosition.h"
#include "PlumoGroomingTool/simulation/VerletSimulation.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/render/gl/Graphics.h"

#include <cstring>
#include <glm/gtx/transform.hpp>
#include <gtest/gtest.h>
#include <hwy/targets.h>
#include <random>

using namespace PlumoGroomingTool;

namespace {

/// The fur kernels run by ranges of invocations (the default) and one invocation at a time (the
/// reference), on two copies of the same varied fur: everything they write must be the same bytes.
class FurRendererRangesTest : public plumo::test::FurRendererScene {
protected:
    // The culling checks need a view that holds only part of the fur: a camera that saw all or
    // none of it would fail them.
    FurRendererRangesTest() { addCamera({0.3f, 0.1f, -0.6f}, {0.5f, 0.0f, 0.0f}); }

    /// Strands of every kind the strand kernel treats apart: groomed or not, bent, twisted, scaled,
    /// erased, clumped; colours and texture coordinates of their own. (The renderer refuses an asset with a
    /// strand rooted outside its mesh, so there is none here.)
    static std::shared_ptr<FurContainer> variedFur() {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        auto container = fur({0, 0});
        for (std::size_t l = 0; l < 2; ++l) {
            HairStrandLayer& layer = *container->layerStrandsList[l];
            std::vector<HairStrand> strands;
            for (int s = 0; s < (l == 0 ? 317 : 45); ++s) {
                HairStrand h = strand();
                const float a = unit(random);
                const float b = unit(random) * (1.0f - a);
                h.triangles = s % 2 == 0 ? glm::vec3(0.0f, 1.0f, 2.0f) : glm::vec3(0.0f, 2.0f, 3.0f);
                h.barycentricCoordinates = {a, b, 1.0f - a - b};
                if (s % 3 != 0) {
                    h.rootAndOrientationMatrix = glm::rotate(unit(random), glm::vec3(0.3f, 0.2f, 1.0f));
                    h.bend = {unit(random) - 0.5f, 0.0f, unit(random) - 0.5f, unit(random) * 2.0f};
                    h.twist = {unit(random) * 3.0f, 0.0f, 0.0f, 0.0f};
                }
                h.scaleMatrix = {s % 29 == 5 ? 0.0f : 1.0f, 0.5f + unit(random), 0.5f + unit(random)};
                h.overrideColor = {unit(random), unit(random), unit(random), 1.0f};
                h.uv = {unit(random), unit(random)};
                h.uvOffset = {unit(random), unit(random)};
                h.windContribution = unit(random);
                h.clumpIndices = l == 0 ? s % 2 : -1;
                h.clumpMask = unit(random);
                strands.push_back(h);
            }
            layer.layerHairStrands = strands;
            if (l == 0) {
                auto clumps = std::make_shared<ClumpModifierLayer>();
                clumps->clumps = std::vector<HairStrand>{strand(), strands[3]};
                clumps->attractionCurve = engine::AnimationCurve::constant(0.0f, 1.0f, 0.7f);
                layer.clumpsModifiers.push_back(clumps);
            }
        }
        return container;
    }

    /// A furry quad; with `ranges` off every fur kernel runs one invocation at a time.
    FurRenderer& addVariedFur(bool ranges, bool movement, bool alphaSorting, std::uint32_t guideStride = 1) {
        engine::GameObject& source = addSource(quad());
        // The object stays inactive while awake() is called by hand, so the settings can be
        // changed before the renderer is activated.
        source.setActive(false);
        auto& renderer = source.addComponent<FurRenderer>();
        renderer.furContainer = variedFur();
        renderer.awake();
        renderer.furRendererSettings->verletSimulationSettings->enableMovement = movement;
        renderer.furRendererSettings->verletSimulationSettings->guideStride = guideStride;
        renderer.furRendererSettings->isFrustumCullingEnabled = true;
        renderer.furRendererSettings->isAlphaSortingEnabled = alphaSorting;
        source.setActive(true);
        // Fur and culling run on separate compute shaders, so each must be told the mode;
        // otherwise one of them would run the same way in both furs and its comparison would show
        // nothing.
        renderer.computeShader->setRangeExecution(ranges);
        renderer.cullAndSortController->cullAndDistanceComputeShader->setRangeExecution(ranges);
        return renderer;
    }

    // Compares bit patterns, not values: 0.0 and −0.0 differ, while two NaNs with the same bits
    // match. Two empty buffers fail instead of passing unnoticed. A failed assertion leaves only
    // this helper, and the calling test goes on.
    template <class T>
    static void expectSameBytes(const engine::ComputeBuffer& a, const engine::ComputeBuffer& b) {
        const auto x = a.getData<T>();
        const auto y = b.getData<T>();
        ASSERT_EQ(x.size(), y.size());
        ASSERT_GT(x.size(), 0u);
        for (std::size_t i = 0; i < x.size(); ++i) {
            ASSERT_EQ(std::memcmp(&x[i], &y[i], sizeof(T)), 0) << "element " << i;
        }
    }
};

TEST_F(FurRendererRangesTest, RangesWriteTheSameFurAsSingleInvocations) {
    struct Case {
        bool movement;
        bool alphaSorting;
        int frames; // past the simulation's initialisation with movement
        std::uint32_t guideStride = 1;
    };
    // The strand kernel's ranges build their rows in SIMD lanes: every instruction set the machine has must
    // write the same bytes (ragged batches: 317 and 45 strands; ranges of whole groups of 256 end inside
    // strands of 10 vertices).
    std::vector<std::pair<Case, std::int64_t>> runs;
    for (const Case c :
         {Case{false, false, 2}, Case{true, false, 13}, Case{true, true, 13}, Case{true, false, 13, 4}}) {
        for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
            runs.emplace_back(c, target);
        }
    }
    for (const auto& [c, target] : runs) {
        hwy::SetSupportedTargetsForTest(target);
        SCOPED_TRACE(testing::Message()
                     << "movement " << c.movement << ", alpha sorting " << c.alphaSorting << ", guide stride "
                     << c.guideStride << ", " << hwy::TargetName(target));
        FurRenderer& fast = addVariedFur(true, c.movement, c.alphaSorting, c.guideStride);
        FurRenderer& reference = addVariedFur(false, c.movement, c.alphaSorting, c.guideStride);
        runFrames(c.frames);

        expectSameBytes<MeshBufferData>(fast.renderersController.hairMeshBuffer,
                                        reference.renderersController.hairMeshBuffer);
        if (c.movement) {
            expectSameBytes<VerletRestPosition>(fast.verletSimulation->verletRestPositionsBuffer,
                                                reference.verletSimulation->verletRestPositionsBuffer);
            expectSameBytes<VerletNode>(fast.verletSimulation->verletNodesBuffer,
                                        reference.verletSimulation->verletNodesBuffer);
            // The strand kernel leaves the positions to the step: it must have laid every row on its node.
            const auto vertices = furVertices(fast);
            const auto nodes = fast.verletSimulation->verletNodesBuffer.getData<VerletNode>();
            ASSERT_EQ(vertices.size(), nodes.size() * 2);
            for (std::size_t n = 0; n < nodes.size(); ++n) {
                const glm::vec3 middle = (vertices[2 * n].vertices + vertices[2 * n + 1].vertices) * 0.5f;
                ASSERT_LT(glm::distance(middle, nodes[n].position), 1e-5f) << "node " << n;
            }
        }
        expectSameBytes<CullingTriangle>(fast.cullAndSortController->triangles,
                                         reference.cullAndSortController->triangles);
        const auto indices = fast.cullAndSortController->indexBuffer.getData<std::uint32_t>();
        expectSameBytes<std::uint32_t>(fast.cullAndSortController->indexBuffer,
                                       reference.cullAndSortController->indexBuffer);
        // The camera sees part of the fur: both culled and drawn triangles are compared.
        std::size_t culled = 0;
        for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
            culled += indices[t] == indices[t + 1] && indices[t] == indices[t + 2] ? 1 : 0;
        }
        if (!c.alphaSorting) {
            EXPECT_GT(culled, 0u);
            EXPECT_LT(culled, indices.size() / 3);
        }
        fast.gameObject().setActive(false);
        reference.gameObject().setActive(false);
    }
    hwy::SetSupportedTargetsForTest(0);
    engine::Graphics::clearQueue(); // the indirect draws of the alpha-sorted fur are never rendered here
}

TEST_F(FurRendererRangesTest, ColoursAndTextureCoordinatesFollowAChangeOfTheStrands) {
    FurRenderer& renderer = addVariedFur(true, true, false);
    runFrames(12);
    HairStrandLayer& layer = *renderer.furContainer->layerStrandsList[1];
    // The layers follow one another in the mesh buffer, so the second starts after the 317 strands
    // of the first, at 10 vertices each: vertex 3170.
    const std::size_t firstVertex = 317 * 10;
    auto vertices = furVertices(renderer);
    // Confirms the offset and the old colour first, so that the later checks prove a change.
    EXPECT_EQ(vertices[firstVertex].colors, layer.layerHairStrands.get()->at(0).overrideColor);

    // The edit is made on a copy that is then assigned back. The buffers are recreated after the
    // assignment, so that they are built from the new strands.
    std::vector<HairStrand> strands = *layer.layerHairStrands.get();
    strands[0].overrideColor = {0.25f, 0.5f, 0.75f, 1.0f};
    strands[0].uv = {0.125f, 0.375f};
    layer.layerHairStrands = strands;
    layer.recreateHairStrandsBuffers();
    runFrames(1);
    vertices = furVertices(renderer);
    for (std::size_t k = 0; k < 10; ++k) {
        EXPECT_EQ(vertices[firstVertex + k].colors, glm::vec4(0.25f, 0.5f, 0.75f, 1.0f)) << k;
        EXPECT_EQ(vertices[firstVertex + k].uv3, glm::vec2(0.125f, 0.375f)) << k;
    }
}

} // namespace
