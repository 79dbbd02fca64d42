/*
 * Checks the fur's settings objects without rendering anything: the defaults a renderer creates
 * for itself, the switches computed from several flags, the copying of motion settings and the
 * lookup of the wind texture.
 */
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/Resources.h"
#include "support/TestWorld.h"

using namespace PlumoGroomingTool;

namespace {

class FurRendererSettingsTest : public plumo::test::TestWorld {};

// The two pointers are asserted first because the rest of the test dereferences them.
TEST_F(FurRendererSettingsTest, RendererMakesSettingsWithMotionSettingsWhenMissing) {
    auto& fur = engine::GameObject::create("pet").addComponent<FurRenderer>();
    ASSERT_TRUE(fur.furRendererSettings);
    ASSERT_TRUE(fur.furRendererSettings->verletSimulationSettings);
    const auto& s = *fur.furRendererSettings;
    EXPECT_TRUE(s.enableLod);
    EXPECT_FALSE(s.isAlphaSortingEnabled);
    EXPECT_FLOAT_EQ(s.windProperties.windDirectionDegree, 90.0f);
    EXPECT_FLOAT_EQ(s.windProperties.windStrength, 0.002f);
    EXPECT_FLOAT_EQ(s.windProperties.gustFrequency, 0.2f);
    const auto& v = *s.verletSimulationSettings;
    EXPECT_EQ(v.constraintIterations, 18);
    EXPECT_EQ(v.gravity, glm::vec3(0.0f, -0.3f, 0.0f));
    EXPECT_FLOAT_EQ(v.stiffnessRoot, 30.0f);
    EXPECT_FLOAT_EQ(v.stiffnessTip, 5.0f);
}

// The switches are worked out at each call: setting IsCreateMeshPass turns both off although
// isFrustumCullingEnabled was set to true before.
TEST_F(FurRendererSettingsTest, DerivedSwitchesFollowTheExportPass) {
    FurRendererSettings s;
    s.isFrustumCullingEnabled = true;
    EXPECT_TRUE(s.IsFrustumCullingEnabled());
    EXPECT_TRUE(s.IsLodEnabled());
    s.IsCreateMeshPass = true;
    EXPECT_FALSE(s.IsFrustumCullingEnabled());
    EXPECT_FALSE(s.IsLodEnabled());
}

// An unsupported platform overrides the request to collide with the source mesh. The clone takes
// over the flags set so far, and changing its stiffness leaves the original at 5.
TEST_F(FurRendererSettingsTest, MotionSwitchesAndCloneIndependence) {
    VerletSimulationSettings v;
    EXPECT_FALSE(v.isVerletColliderEnabled());
    v.collideWithSourceMesh = true;
    EXPECT_TRUE(v.isVerletColliderEnabled());
    v.isUnsupportedSDFPlatform = true;
    EXPECT_FALSE(v.isVerletColliderEnabled());
    EXPECT_FALSE(v.isSDFCollisionEnabled());
    auto copy = v.Clone();
    copy->stiffnessTip = 1.0f;
    EXPECT_FLOAT_EQ(v.stiffnessTip, 5.0f);
    EXPECT_TRUE(copy->collideWithSourceMesh);
}

// A failed lookup is not remembered: the same object finds the texture once it is registered, then
// keeps it in windTex.
TEST_F(FurRendererSettingsTest, WindTextureComesFromTheResourcesWhenUnset) {
    WindProperties wind;
    EXPECT_EQ(wind.getWindTexture(), nullptr);
    auto tex = std::make_shared<engine::Texture2D>(4, 4, engine::TextureFormat::RGBA32);
    engine::Resources::add<engine::Texture2D>(WindProperties::kDefaultWindTexture, tex);
    EXPECT_EQ(wind.getWindTexture(), tex);
    EXPECT_EQ(wind.windTex, tex);
    // Resources is reached through static functions, so the entry is removed by hand and does not
    // depend on this test's locals.
    engine::Resources::remove<engine::Texture2D>(WindProperties::kDefaultWindTexture);
}

} // namespace
