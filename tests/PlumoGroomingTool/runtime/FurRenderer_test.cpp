/*
 * Checks when the fur renderer updates, what it passes to its kernels and which resources it holds
 * as its object, asset, settings and cameras change. Probe kernels record the dispatches, so the
 * tests count work and read its parameters instead of looking at vertices. Culling and level of
 * detail are worked out after a frame's strands have been dispatched and so take effect one frame
 * later, which is why many tests run two frames or more. The recorded dispatches add up until they
 * are cleared, and a count without a clear covers all frames so far.
 */
#include "FurRendererScene.h"
#include "PlumoGroomingTool/runtime/CullAndSortController.h"
#include "PlumoGroomingTool/runtime/FurLodProperties.h"
#include "PlumoGroomingTool/simulation/VerletSimulation.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/gl/Graphics.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace PlumoGroomingTool;
using plumo::test::kClumpsKernel;
using plumo::test::kFurMeshKernel;
using plumo::test::kStepKernel;

namespace {

// This has to agree with the message the renderer logs, so a change of wording there must be
// repeated here.
const std::string kNoCamera = "Plumo error: Could not find a Main Camera in your scene. Please assign one in "
                              "FurRenderer->Lod Camera, or add the MainCamera tag to you camera.";
const std::string kAlphaSortingWarning =
    "This FurRenderer has a high polygon count and ALPHA SORTING enabled. "
    "This is a potential performance bottleneck.";

/// The per-frame pipeline as the dispatches show it, with probe kernels in place of the fur and simulation
/// kernels.
class FurRendererPipelineTest : public plumo::test::FurRendererScene {
protected:
    // The probes are installed in the constructor, before a test can create a renderer.
    FurRendererPipelineTest() { useProbeKernels(); }
};

TEST_F(FurRendererPipelineTest, EachLayerIsDispatchedFromItsOwnVerticesAndNodes) {
    addCamera();
    FurRenderer& renderer = addFur(addSource(quad()), fur({100, 50}));
    // A default card has ten vertices and, with two columns and five rows, four quads or eight
    // triangles: 150 strands give 1500 vertices and 1200 triangles.
    EXPECT_EQ(renderer.getVerticesCount(), 1500);
    EXPECT_EQ(renderer.getTrianglesCount(), 150 * 8);
    runFrames(1);

    const auto strands = dispatchesOf(kFurMeshKernel);
    ASSERT_EQ(strands.size(), 2u);
    EXPECT_EQ(strands[0].start, 0);
    EXPECT_EQ(strands[0].count, 1000);
    // The groups follow the layer's own vertices rather than the total of 1500: four for 1000
    // vertices and two for 500.
    EXPECT_EQ(strands[0].groups, 4);
    // The second layer starts where the first one ends in the shared buffer; an overlap would let
    // one layer overwrite the other.
    EXPECT_EQ(strands[1].start, 1000);
    EXPECT_EQ(strands[1].count, 500);
    EXPECT_EQ(strands[1].groups, 2);
    EXPECT_FALSE(strands[0].hasClumps);

    const auto steps = dispatchesOf(kStepKernel);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].start, 0); // node indices: half the vertex indices
    EXPECT_EQ(steps[1].start, 500);
    // One point for each row of the card.
    EXPECT_EQ(steps[0].strandPoints, 5);
    EXPECT_TRUE(dispatchesOf(kClumpsKernel).empty());
}

TEST_F(FurRendererPipelineTest, NodesAreResetFromTheRestShapeDuringTheFirstTenLayerSetUps) {
    addCamera();
    addFur(addSource(quad()), fur({10, 10}));
    runFrames(6);

    const auto strands = dispatchesOf(kFurMeshKernel);
    ASSERT_EQ(strands.size(), 12u);
    for (std::size_t i = 0; i < strands.size(); ++i) {
        EXPECT_TRUE(strands[i].verletEnabled) << i;
        // The count is of layer set-ups, not frames. With two layers the ten are used up after
        // frame 5: dispatch 9 still resets the nodes and dispatch 10, in frame 6, does not.
        EXPECT_EQ(strands[i].initVerlet, i < 10) << "dispatch " << i << " (frame " << i / 2 + 1 << ")";
    }
}

TEST_F(FurRendererPipelineTest, LayersWithoutMovementRunNoSimulation) {
    addCamera();
    auto container = fur({10, 10});
    container->layerStrandsList[1]->verletSimulationSettings = std::make_shared<VerletSimulationSettings>();
    container->layerStrandsList[1]->verletSimulationSettings->enableMovement = false;
    FurRenderer& renderer = addFur(addSource(quad()), container);
    renderer.furRendererSettings->perLayerMotionSettings = true; // layer 0 has no settings of its own
    runFrames(1);
    const auto strands = dispatchesOf(kFurMeshKernel);
    ASSERT_EQ(strands.size(), 2u);
    // With per-layer settings switched on, a layer that has none does not move. The renderer's own
    // motion settings are not used in their place.
    EXPECT_FALSE(strands[0].verletEnabled);
    EXPECT_FALSE(strands[1].verletEnabled);
    EXPECT_TRUE(dispatchesOf(kStepKernel).empty());
    EXPECT_FALSE(renderer.atLeastOneLayerHasMotionEnabled());
}

TEST_F(FurRendererPipelineTest, SettingsGivenWithoutMotionSettingsStillMove) {
    addCamera();
    engine::GameObject& source = addSource(quad());
    // The object is inactive while it is set up, so the renderer first becomes active with the
    // asset and settings already in place.
    source.setActive(false);
    auto& renderer = source.addComponent<FurRenderer>();
    renderer.furContainer = fur({10});
    renderer.furRendererSettings = std::make_shared<FurRendererSettings>(); // no motion settings
    source.setActive(true);
    runFrames(1);
    // The missing motion settings have been made by now, with movement switched on.
    ASSERT_NE(renderer.furRendererSettings->verletSimulationSettings, nullptr);
    EXPECT_TRUE(renderer.atLeastOneLayerHasMotionEnabled());
    EXPECT_EQ(dispatchesOf(kStepKernel).size(), 1u);
}

TEST_F(FurRendererPipelineTest, ObjectGlobalScaleIsTheComponentFurthestFromOne) {
    struct Case {
        glm::vec3 scale;
        float expected;
    };
    // Distance from 1 decides, not size: in the first case 0.5 is 0.5 away and 1.2 only 0.2, while
    // in the second 1.4 wins over 1.1.
    const Case cases[] = {{{0.5f, 1.0f, 1.2f}, 0.5f}, {{1.1f, 1.0f, 1.4f}, 1.4f}, {{1.0f, 1.0f, 1.0f}, 1.0f}};
    addCamera({0.0f, 0.0f, -8.0f});
    engine::GameObject& source = addSource(quad());
    addFur(source, fur({4}));
    for (const Case& c : cases) {
        source.transform().setLocalScale(c.scale);
        // Without this the second case would find the first one's dispatch as well.
        plumo::test::probeDispatches().clear();
        runFrames(1);
        const auto strands = dispatchesOf(kFurMeshKernel);
        ASSERT_EQ(strands.size(), 1u);
        EXPECT_FLOAT_EQ(strands[0].objectGlobalScale, c.expected);
    }
}

TEST_F(FurRendererPipelineTest, ExtraScaleFollowsTheLevelOfDetailChosenInThePreviousFrame) {
    engine::Camera& camera = addCamera({0.0f, 0.0f, -15.0f});
    auto container = fur({4});
    // The first value is the extra scale and the last one the distance from which the row applies.
    container->furLods = {{3.0f, 1, 0.0f}, {5.0f, 3, 10.0f}, {7.0f, 8, 20.0f}};
    // A quad with the reference diagonal, so the rows' distances are world distances.
    engine::GameObject& source = addSource(quad());
    // The unit quad has a diagonal of √2, so this scale gives it exactly the reference size.
    source.transform().setLocalScale(glm::vec3(FurLodProperties::kReferenceModelSize / std::sqrt(2.0f)));
    FurRenderer& renderer = addFur(source, container);
    runFrames(1); // no level chosen yet: row 0; the culling update then picks level 1
    EXPECT_EQ(renderer.activeLodName, "LOD 3"); // read before that update
    runFrames(1);
    EXPECT_EQ(renderer.activeLodName, "LOD 2");
    // From 15 away the second row applies, since 15 lies between 10 and 20. At 5 the first one
    // does.
    camera.transform().setPosition({0.0f, 0.0f, -5.0f});
    runFrames(2);
    const auto strands = dispatchesOf(kFurMeshKernel);
    ASSERT_EQ(strands.size(), 4u);
    EXPECT_FLOAT_EQ(strands[0].extraScale, 3.0f);
    EXPECT_FLOAT_EQ(strands[1].extraScale, 5.0f);
    // Dispatch 3 belongs to the second frame after the move, the first frame that can use the
    // level chosen from the new position.
    EXPECT_FLOAT_EQ(strands[3].extraScale, 3.0f);
    EXPECT_EQ(renderer.activeLodCameraName, "Main Camera");
}

TEST_F(FurRendererPipelineTest, NothingIsUpdatedWhilePausedHiddenCulledOrWithoutLayers) {
    engine::Camera& camera = addCamera();
    engine::GameObject& source = addSource(quad());
    FurRenderer& renderer = addFur(source, fur({4}));

    engine::Time::setTimeScale(0.0f);
    runFrames(1);
    EXPECT_TRUE(plumo::test::probeDispatches().empty()) << "paused";
    // The time scale is shared by the whole engine, so it has to be running again for the steps
    // that follow.
    engine::Time::setTimeScale(1.0f);

    camera.transform().lookAt({0.0f, 0.0f, -10.0f}); // away from the fur's object
    runFrames(2);
    EXPECT_TRUE(plumo::test::probeDispatches().empty()) << "source renderer not visible";

    camera.transform().lookAt(glm::vec3(0.0f));
    // From here the source is in view again, and the distance is the only reason left not to
    // update.
    renderer.furContainer->culledDistance = 2.0f; // the camera is 3 away
    runFrames(3);
    // The first frame is still dispatched, because its culling update comes afterwards; the other
    // two are skipped.
    EXPECT_EQ(dispatchesOf(kFurMeshKernel).size(), 1u) << "only the frame before the first culling update";
    EXPECT_EQ(renderer.activeLodName, "Culled");

    renderer.furContainer->culledDistance = 1000.0f;
    runFrames(1); // the culling update still runs: the fur comes back in the next frame
    // Drops whatever the recovery frame recorded, so that the last count covers one frame only.
    plumo::test::probeDispatches().clear();
    runFrames(1);
    EXPECT_EQ(dispatchesOf(kFurMeshKernel).size(), 1u);

    // Taking the layers out of an asset in use must simply stop the work, not cause a failure.
    renderer.furContainer->layerStrandsList.clear();
    plumo::test::probeDispatches().clear();
    runFrames(1);
    EXPECT_TRUE(plumo::test::probeDispatches().empty()) << "no layers";
}

TEST_F(FurRendererPipelineTest, AnotherAssetRebuildsAtTheNextRenderedFrame) {
    addCamera();
    FurRenderer& renderer = addFur(addSource(quad()), fur({4}));
    runFrames(1);
    auto other = fur({3, 2});
    renderer.furContainer = other;
    // Nothing is rebuilt by the assignment itself. The renderer compares the asset's id with the
    // one it last built for when the next frame is rendered.
    plumo::test::probeDispatches().clear();
    runFrames(1);
    EXPECT_EQ(renderer.currentFurContainerID, other->id);
    // Three and two strands of ten vertices each. The mesh must have been remade to the same
    // count.
    EXPECT_EQ(renderer.getVerticesCount(), 50);
    EXPECT_EQ(renderer.renderersController.hairMesh->vertexCount(), 50);
    EXPECT_EQ(dispatchesOf(kFurMeshKernel).size(), 2u);

    other->regenerateID(); // a new id counts as another asset too
    runFrames(1);
    EXPECT_EQ(renderer.currentFurContainerID, other->id);
}

TEST_F(FurRendererPipelineTest, RecreateAllOfTheAssetRebuildsEveryListeningRenderer) {
    addCamera();
    auto shared = fur({4});
    FurRenderer& first = addFur(addSource(quad()), shared);
    FurRenderer& second = addFur(addSource(quad()), shared);
    // These pointers only serve for comparison. The rebuild replaces the shaders, so they must not
    // be followed afterwards.
    const auto* firstShader = first.computeShader.get();
    const auto* secondShader = second.computeShader.get();
    shared->recreateAll.invoke();
    // The rebuild happens inside the call; no frame has been run.
    EXPECT_NE(first.computeShader.get(), firstShader);
    EXPECT_NE(second.computeShader.get(), secondShader);

    first.gameObject().setActive(false); // no longer listening, no resources
    shared->recreateAll.invoke();
    // Either part missing is enough here: an inactive renderer must not be built up again by an
    // asset it no longer listens to.
    EXPECT_FALSE(first.computeShader && first.renderersController.isReady());
    EXPECT_TRUE(second.renderersController.isReady());
}

TEST_F(FurRendererPipelineTest, AnEditWithoutAnAssetMakesOneAndListensToIt) {
    FurRenderer& renderer = addSource(quad()).addComponent<FurRenderer>();
    // Stands for an edit in the inspector. It gives the renderer an empty asset and takes over its
    // id, but builds no shader yet.
    renderer.onValidate();
    ASSERT_TRUE(renderer.furContainer);
    EXPECT_EQ(renderer.currentFurContainerID, renderer.furContainer->id);
    EXPECT_FALSE(renderer.computeShader);
    renderer.furContainer->recreateAll.invoke();
    // The shader can only come from the asset's event, which proves that the renderer subscribed
    // to the asset it made.
    EXPECT_TRUE(renderer.computeShader);
}

TEST_F(FurRendererPipelineTest, AlphaSortingWarnsAboveTheVertexThreshold) {
    struct Case {
        bool alphaSorting;
        int strands;
        bool warns;
    };
    // The limit lies at 128000 vertices and must be exceeded: 12800 strands of ten vertices reach
    // it without a warning, and one strand more gives it. Without sorting even 200000 vertices are
    // accepted.
    const Case cases[] = {{true, 12801, true}, {true, 12800, false}, {false, 20000, false}};
    for (const Case& c : cases) {
        log.clear();
        engine::GameObject& source = addSource(quad());
        // The warning comes on activation, as no frame is run, so the sorting switch has to be set
        // before the object becomes active.
        source.setActive(false);
        auto& renderer = source.addComponent<FurRenderer>();
        renderer.furContainer = fur({c.strands});
        renderer.furRendererSettings = std::make_shared<FurRendererSettings>(); // as a scene sets it
        renderer.furRendererSettings->isAlphaSortingEnabled = c.alphaSorting;
        source.setActive(true);
        EXPECT_EQ(log.contains(engine::LogLevel::Warning, kAlphaSortingWarning), c.warns)
            << c.strands << " strands, alpha sorting " << c.alphaSorting;
        engine::Object::destroyImmediate(source);
    }
}

TEST_F(FurRendererPipelineTest, WithoutACameraEveryFrameReportsItAndUpdatesNothing) {
    // Under a scriptable pipeline the fur updates at the begin-frame event, with or without cameras.
    engine::RenderPipeline::setPipelineAssetTypeName("UniversalRenderPipelineAsset");
    FurRenderer& renderer = addFur(addSource(quad()), fur({4}));
    runFrames(3);
    // The pipeline name is global. It is set back before the checks, so the rest of the test no
    // longer depends on it.
    engine::RenderPipeline::setPipelineAssetTypeName("");
    // One message for each of the three frames: unlike a refused asset, a missing camera is
    // reported every time.
    EXPECT_EQ(log.count(kNoCamera), 3);
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, kNoCamera));
    EXPECT_EQ(log.count("Fur LOD will not work unless you assign the lodCamera."), 3);
    EXPECT_TRUE(plumo::test::probeDispatches().empty());
    EXPECT_EQ(renderer.activeLodCameraName, "");
}

TEST_F(FurRendererPipelineTest, UnderTheBuiltInPipelineOnlyTheLevelOfDetailCameraUpdatesTheFur) {
    addCamera();
    engine::GameObject& second = engine::GameObject::create("second");
    second.transform().setPosition({0.0f, 0.0f, -4.0f});
    auto& other = second.addComponent<engine::Camera>();
    FurRenderer& renderer = addFur(addSource(quad()), fur({4}));
    runFrames(2);
    // Two cameras render in each of the two frames, yet there is one dispatch per frame, because
    // the second camera is not the one used for level of detail.
    EXPECT_EQ(dispatchesOf(kFurMeshKernel).size(), 2u);

    renderer.lodCamera = other;
    runFrames(1);
    // The total goes up by one, not two: an assigned camera replaces the main camera instead of
    // joining it.
    EXPECT_EQ(dispatchesOf(kFurMeshKernel).size(), 3u);
    EXPECT_EQ(renderer.activeLodCameraName, "second");
}

TEST_F(FurRendererPipelineTest, TheDrawDecisionFollowsCullingAndAlphaSorting) {
    engine::Camera& camera = addCamera();
    FurRenderer& renderer = addFur(addSource(quad()), fur({4}));
    auto& furMeshRenderer = *renderer.renderersController.hairMeshMeshRenderer;
    runFrames(2);
    EXPECT_TRUE(furMeshRenderer.enabled());
    EXPECT_EQ(furMeshRenderer.sharedMaterial(), renderer.material);

    renderer.furRendererSettings->isAlphaSortingEnabled = true;
    runFrames(1);
    // Sorted fur is drawn by an indirect draw. The ordinary mesh renderer has to be off, or the
    // fur would be drawn twice.
    EXPECT_FALSE(furMeshRenderer.enabled());
    const auto& draws = engine::Graphics::queuedIndirectDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].mesh, renderer.renderersController.hairMesh);
    EXPECT_EQ(draws[0].material, renderer.material);
    // The triangle count comes from the culling controller's buffer, so the draw can follow its
    // result without a read back.
    EXPECT_EQ(draws[0].arguments, renderer.cullAndSortController->RenderMeshArguments);
    // A fixed cube a million units wide, not the quad's own box of about one unit.
    EXPECT_EQ(draws[0].bounds.size(), glm::vec3(1000000.0f));

    renderer.furRendererSettings->isAlphaSortingEnabled = false;
    runFrames(1);
    EXPECT_TRUE(furMeshRenderer.enabled());
    camera.transform().setPosition({0.0f, 0.0f, -2000.0f});
    // Keeps the fur, 2000 away, in front of the far plane, so that its distance and not the view's
    // limit is what culls it.
    camera.farClipPlane = 5000.0f;
    runFrames(2);
    EXPECT_TRUE(renderer.cullAndSortController->IsCulled);
    EXPECT_FALSE(furMeshRenderer.enabled());
}

TEST_F(FurRendererPipelineTest, WindViewWithoutAWindMaterialLeavesTheFurMaterialUnset) {
    addCamera();
    FurRenderer& renderer = addFur(addSource(quad()), fur({4}));
    renderer.drawWindContribution = true;
    runFrames(1);
    EXPECT_EQ(renderer.getMaterial(), nullptr);
    // An unset wind material is passed on as it is, with no return to the fur material. The
    // strands are still computed, as the dispatch below shows.
    EXPECT_EQ(renderer.renderersController.hairMeshMeshRenderer->sharedMaterial(), nullptr);
    EXPECT_EQ(dispatchesOf(kFurMeshKernel).size(), 1u);
}

TEST_F(FurRendererPipelineTest, WithoutAnAssetOnlyTheBakerTheFieldAndTheMaterialsExist) {
    addCamera();
    engine::GameObject& source = addSource(quad());
    FurRenderer& renderer = source.addComponent<FurRenderer>();
    EXPECT_TRUE(renderer.meshBaker);
    EXPECT_TRUE(renderer.sdfColliderCommon);
    EXPECT_TRUE(renderer.material);
    // The shader, the simulation and the renderers are built for an asset's strands, so they do
    // not exist until there is one.
    EXPECT_FALSE(renderer.computeShader);
    EXPECT_FALSE(renderer.verletSimulation);
    EXPECT_FALSE(renderer.renderersController.isReady());
    runFrames(2);
    EXPECT_TRUE(plumo::test::probeDispatches().empty());
    // The name stays empty rather than "Culled", since no level has been looked for.
    EXPECT_FALSE(renderer.activeLodName.has_value());
}

TEST_F(FurRendererPipelineTest, LayersWithoutStrandsMakeNoCullingController) {
    addCamera();
    FurRenderer& renderer = addFur(addSource(quad()), fur({0}));
    EXPECT_EQ(renderer.getTrianglesCount(), 0);
    // The vertex count does not fall to zero for a layer without strands; it is kept at one.
    EXPECT_EQ(renderer.getVerticesCount(), 1);
    EXPECT_FALSE(renderer.cullAndSortController);
    // The frames have to get by without the culling controller that is missing here.
    runFrames(2);
    EXPECT_TRUE(renderer.renderersController.hairMeshMeshRenderer->enabled()); // not culled; draws nothing
}

TEST_F(FurRendererPipelineTest, NormalBlendAndMotionSettingsComeFromTheLayerWhenAskedTo) {
    auto container = fur({1});
    HairStrandLayer& layer = *container->layerStrandsList[0];
    layer.sourceMeshNormalToStrandNormalPercent = 0.25f;
    layer.verletSimulationSettings = std::make_shared<VerletSimulationSettings>();
    FurRenderer& renderer = addFur(addSource(quad()), container);
    FurRendererSettings& settings = *renderer.furRendererSettings;
    settings.sourceMeshNormalToStrandNormalPercent = 0.75f;
    EXPECT_FLOAT_EQ(renderer.getNormalPercent(layer), 0.75f);
    // The getter returns the settings object itself, so the pointers can be compared. The two
    // switches are separate and choose the layer's value for normals and for motion.
    EXPECT_EQ(renderer.getCurrentVerletSettings(layer), settings.verletSimulationSettings.get());
    settings.perLayerNormals = true;
    settings.perLayerMotionSettings = true;
    EXPECT_FLOAT_EQ(renderer.getNormalPercent(layer), 0.25f);
    EXPECT_EQ(renderer.getCurrentVerletSettings(layer), layer.verletSimulationSettings.get());
}

TEST_F(FurRendererPipelineTest, DeactivationReleasesEverythingAndActivationRebuilds) {
    addCamera();
    engine::GameObject& source = addSource(quad());
    FurRenderer& renderer = addFur(source, fur({4}));
    // This copy of the buffer refers to the same storage, so it shows the release even after the
    // layer's own member has changed.
    const engine::ComputeBuffer strands = renderer.furContainer->layerStrandsList[0]->hairStrandsBuffer;
    ASSERT_TRUE(strands.isValid());
    source.setActive(false);
    // One expression for all three: it is true if any of them is still held.
    EXPECT_FALSE(renderer.meshBaker || renderer.verletSimulation || renderer.cullAndSortController);
    EXPECT_FALSE(renderer.renderersController.isReady());
    EXPECT_FALSE(strands.isValid());
    runFrames(1);
    EXPECT_TRUE(plumo::test::probeDispatches().empty());
    source.setActive(true);
    runFrames(1);
    EXPECT_EQ(dispatchesOf(kFurMeshKernel).size(), 1u);
}

TEST_F(FurRendererPipelineTest, AnAssetItCannotDrawIsRefusedWithTheReason) {
    auto otherModel = fur({20});
    std::vector<HairStrand> strands(20, strand());
    // One strand with an index outside the mesh is enough to refuse the asset, though the other 19
    // fit.
    strands[3].triangles = {0.0f, 2.0f, 9.0f}; // the quad has 4 vertices
    otherModel->layerStrandsList[0]->layerHairStrands = strands;
    auto tooLarge = fur({10000});
    // The finer card multiplies the vertices of each of the 10000 strands and takes the fur over
    // its memory limit.
    tooLarge->layerStrandsList[0]->cardMeshProperties.cardSubdivisionsX = 4;
    tooLarge->layerStrandsList[0]->cardMeshProperties.cardSubdivisionsY = 32;
    const struct {
        std::shared_ptr<FurContainer> asset;
        std::string reason;
    } cases[] = {{otherModel, "it was made for another model"}, {tooLarge, "MiB allowed"}};
    addCamera();
    for (const auto& c : cases) {
        log.clear();
        plumo::test::probeDispatches().clear();
        engine::GameObject& source = addSource(quad());
        FurRenderer& renderer = addFur(source, c.asset);
        runFrames(3);
        // Only errors with both the fixed opening and the expected reason count, so a refusal for
        // another cause does not pass.
        const auto refusals = std::count_if(log.entries().begin(), log.entries().end(), [&](const auto& e) {
            return e.level == engine::LogLevel::Error && e.text.starts_with("The fur asset is not drawn: ") &&
                   e.text.find(c.reason) != std::string::npos;
        });
        EXPECT_EQ(refusals, 1) << c.reason << ": said once with the reason, not every frame";
        EXPECT_FALSE(renderer.renderersController.isReady()) << c.reason;
        EXPECT_TRUE(dispatchesOf(kFurMeshKernel).empty()) << c.reason;
        engine::Object::destroyImmediate(source);
    }
    // It has as many strands as the first refused asset, so the foreign triangle made the
    // difference there. It also shows that earlier refusals do not affect a new renderer.
    addFur(addSource(quad()), fur({20}));
    runFrames(1);
    EXPECT_FALSE(dispatchesOf(kFurMeshKernel).empty()) << "an asset of this model is drawn";
}

} // namespace
