/*
 * Checks the fur settings a renderer makes for itself, how their defaults grow with the model, and
 * the rules that combine several fields into one answer. No frame is run here: a renderer has its
 * settings as soon as it is added to an object, so the tests read them straight back. The
 * remaining tests build settings objects directly and look at derived switches, cloning and the
 * wind texture that is looked up on demand.
 */
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/Resources.h"
#include "support/TestWorld.h"

#include <limits>

using namespace PlumoGroomingTool;

namespace {

class FurRendererSettingsTest : public plumo::test::TestWorld {};

TEST_F(FurRendererSettingsTest, RendererMakesSettingsWithMotionSettingsWhenMissing) {
    auto& fur = engine::GameObject::create("pet").addComponent<FurRenderer>();
    ASSERT_TRUE(fur.furRendererSettings);
    ASSERT_TRUE(fur.furRendererSettings->verletSimulationSettings);
    const auto& s = *fur.furRendererSettings;
    EXPECT_TRUE(s.enableLod);
    EXPECT_FALSE(s.isAlphaSortingEnabled);
    EXPECT_FLOAT_EQ(s.windProperties.windDirectionDegree, 90.0f);
    EXPECT_FLOAT_EQ(s.windProperties.windStrength, FurRendererSettings::kDefaultWindStrength);
    EXPECT_FLOAT_EQ(s.windProperties.gustFrequency, 0.2f);
    const auto& v = *s.verletSimulationSettings;
    EXPECT_EQ(v.constraintIterations, 6);
    EXPECT_EQ(v.gravity, glm::vec3(0.0f, -0.3f, 0.0f));
    EXPECT_FLOAT_EQ(v.stiffnessRoot, 2.0f);
    EXPECT_FLOAT_EQ(v.stiffnessTip, 0.5f);
}

TEST_F(FurRendererSettingsTest, MadeSettingsFollowTheSizeOfTheModelAndWrittenOnesAreKept) {
    // A box of diagonal 3 (1 × 2 × 2) on an object scaled by 4 on one axis: a model of size 12.
    auto mesh = std::make_shared<engine::Mesh>("box");
    mesh->setVertices({{0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 2.0f}, {1.0f, 0.0f, 0.0f}});
    mesh->setTriangles(std::vector<int>{0, 1, 2});
    mesh->recalculateBounds();
    engine::GameObject& object = engine::GameObject::create("elephant");
    object.transform().setLocalScale({1.0f, 4.0f, 1.0f});
    // The mesh has to be in place before the fur component is added, because the settings are
    // sized at that moment.
    object.addComponent<engine::MeshFilter>().setSharedMesh(mesh);
    auto& fur = object.addComponent<FurRenderer>();
    const auto& s = *fur.furRendererSettings;
    // The size is the box's diagonal times the largest scale factor, 3 × 4 = 12. It is not the
    // diagonal of the stretched box, which would be about 8.3.
    EXPECT_NEAR(s.windProperties.windStrength, FurRendererSettings::kDefaultWindStrength * 12.0f, 1e-4f);
    EXPECT_NEAR(s.verletSimulationSettings->gravity.y, -0.3f * 12.0f, 1e-4f);
    EXPECT_NEAR(s.verletSimulationSettings->stiffnessTip, 0.5f * 12.0f, 1e-4f);
    EXPECT_NEAR(s.verletSimulationSettings->colliderSkinWidth, 0.01f * 12.0f, 1e-5f);

    // Settings the owner wrote stay as written; only missing motion settings are made, for the model's size.
    FurPipeline pipeline;
    pipeline.furRendererSettings = std::make_shared<FurRendererSettings>();
    pipeline.ensureSettings(FurPipeline::modelSize(object));
    EXPECT_FLOAT_EQ(pipeline.furRendererSettings->windProperties.windStrength, 0.002f);
    EXPECT_NEAR(pipeline.furRendererSettings->verletSimulationSettings->gravity.y, -3.6f, 1e-4f);
    // A size of zero, below zero or NaN counts as size 1, so gravity stays at exactly -0.3 and no
    // NaN reaches the simulation.
    for (const float nonsense : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(VerletSimulationSettings::forModelSize(nonsense)->gravity.y, -0.3f) << nonsense;
    }
}

TEST_F(FurRendererSettingsTest, DerivedSwitchesFollowTheExportPass) {
    FurRendererSettings s;
    s.isFrustumCullingEnabled = true;
    EXPECT_TRUE(s.IsFrustumCullingEnabled());
    EXPECT_TRUE(s.IsLodEnabled());
    // The export pass overrides both answers while the stored switches keep their values.
    s.IsCreateMeshPass = true;
    EXPECT_FALSE(s.IsFrustumCullingEnabled());
    EXPECT_FALSE(s.IsLodEnabled());
}

TEST_F(FurRendererSettingsTest, MotionSwitchesAndCloneIndependence) {
    VerletSimulationSettings v;
    EXPECT_FALSE(v.isVerletColliderEnabled());
    v.collideWithSourceMesh = true;
    EXPECT_TRUE(v.isVerletColliderEnabled());
    // A platform without the distance field turns the collider off even though
    // collideWithSourceMesh is still true.
    v.isUnsupportedSDFPlatform = true;
    EXPECT_FALSE(v.isVerletColliderEnabled());
    EXPECT_FALSE(v.isSDFCollisionEnabled());
    auto copy = v.Clone();
    copy->stiffnessTip = 1.0f;
    // A directly built object starts with a tip stiffness of 5, and the change to the clone must
    // not reach it.
    EXPECT_FLOAT_EQ(v.stiffnessTip, 5.0f);
    EXPECT_TRUE(copy->collideWithSourceMesh);
}

TEST_F(FurRendererSettingsTest, WindTextureComesFromTheResourcesWhenUnset) {
    WindProperties wind;
    EXPECT_EQ(wind.getWindTexture(), nullptr);
    auto tex = std::make_shared<engine::Texture2D>(4, 4, engine::TextureFormat::RGBA32);
    engine::Resources::add<engine::Texture2D>(WindProperties::kDefaultWindTexture, tex);
    EXPECT_EQ(wind.getWindTexture(), tex);
    // The earlier failed lookup was not remembered. The first successful one is stored in windTex.
    EXPECT_EQ(wind.windTex, tex);
    engine::Resources::remove<engine::Texture2D>(WindProperties::kDefaultWindTexture);
}

} // namespace
