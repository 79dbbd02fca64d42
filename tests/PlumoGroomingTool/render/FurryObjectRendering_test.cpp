#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/FurMaterials.h"
#include "content/fur/FurryObject.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/gl/RenderSystem.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

using namespace PlumoGroomingTool;

namespace {

constexpr int kSize = 160;

/// A furry sphere rendered headless, with its fur and without.
class FurryObjectRenderingTest : public plumo::test::TestWorld {
protected:
    void SetUp() override {
        const engine::RenderStartResult started = engine::RenderSystem::start({true, kSize, kSize, "fur"});
        ASSERT_TRUE(started.ok()) << started.error;
        registerComputeShaders();
        registerFurMaterials();
        engine::GameObject& cameraObject = engine::GameObject::create("Main Camera");
        cameraObject.setTag("MainCamera");
        cameraObject.transform().setPosition({0.0f, 0.3f, -2.2f});
        cameraObject.transform().lookAt(glm::vec3(0.0f));
        cameraObject.addComponent<engine::Camera>().clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    void TearDown() override { engine::RenderSystem::stop(); }

    /// Renders two frames (the fur mesh shows what the kernels wrote in the frame before) and keeps the last.
    engine::FrameCapture render() {
        runFrames(2);
        return engine::RenderSystem::captureFrame();
    }
};

TEST_F(FurryObjectRenderingTest, FurStandsOutBeyondTheSurfaceSilhouette) {
    content::FurryObjectSettings settings;
    settings.strands = 4000;
    settings.clumps = 40;
    FurRenderer& fur = content::createFurryObject(settings);
    engine::GameObject& sphere = fur.gameObject();
    auto skin = std::make_shared<engine::Material>(std::string(engine::Material::kLit));
    skin->setColor({0.8f, 0.3f, 0.3f, 1.0f});
    sphere.getComponent<engine::MeshRenderer>()->setSharedMaterial(skin);
    fur.setEnabled(false);
    sphere.setActive(true);

    const engine::FrameCapture bare = render();
    fur.setEnabled(true);
    const engine::FrameCapture furry = render();
    ASSERT_EQ(bare.pixels.size(), furry.pixels.size());

    plumo::test::TempDir folder;
    ASSERT_TRUE(furry.savePng(folder.path() / "furry.png"));
    EXPECT_GT(std::filesystem::file_size(folder.path() / "furry.png"), 0u);

    // Pixels that the bare sphere leaves black but the fur covers lie beyond the silhouette.
    const auto lit = [](glm::u8vec4 p) { return p.r + p.g + p.b > 30; };
    int silhouette = 0;
    int beyond = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (lit(bare.pixel(x, y))) {
                ++silhouette;
            } else if (lit(furry.pixel(x, y))) {
                ++beyond;
            }
        }
    }
    ASSERT_GT(silhouette, 1000) << "the sphere itself is drawn";
    // The fur (about a quarter of the radius long) covers a good part of the ring around the sphere.
    EXPECT_GT(beyond, silhouette / 10) << "silhouette " << silhouette << ", fur beyond it " << beyond;
}

TEST_F(FurryObjectRenderingTest, TheFurOutlineIsSoftWithPartlyCoveredPixels) {
    content::FurryObjectSettings settings;
    settings.strands = 4000;
    settings.clumps = 40;
    FurRenderer& fur = content::createFurryObject(settings);
    engine::GameObject& sphere = fur.gameObject();
    // A transparent background: the frame's alpha is then the share of each pixel's samples that the
    // sphere or its fur cover.
    engine::Camera::main()->clearColor = {0.0f, 0.0f, 0.0f, 0.0f};
    fur.setEnabled(false);
    sphere.setActive(true);
    const engine::FrameCapture bare = render();
    fur.setEnabled(true);
    const engine::FrameCapture furry = render();

    int covered = 0;
    int partly = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (bare.pixel(x, y).a > 0) {
                continue; // the sphere and its own edge
            }
            const int alpha = furry.pixel(x, y).a;
            covered += alpha == 255 ? 1 : 0;
            partly += alpha > 25 && alpha < 230 ? 1 : 0;
        }
    }
    // Hard cards give only covered and empty pixels; soft strands cover many pixels in part, along their
    // sides and toward their tips.
    ASSERT_GT(covered + partly, 300) << "the fur is drawn beyond the sphere";
    EXPECT_GT(partly, (covered + partly) / 4) << "covered " << covered << ", partly covered " << partly;
}

} // namespace
