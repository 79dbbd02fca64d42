/*
 * Tests how default fur materials are chosen for the active render pipeline and seeded with the
 * texture and colour of a source renderer. The fixture registers the fur materials and gives a
 * renderer an empty source material; a test fills slots of that source, sets a pipeline name if it
 * needs one, and calls load(). The result is compared with the values that went in, which shows
 * what the loader filled, left alone or emptied. The last test covers the camera lookup, which
 * falls back to the main camera.
 */
#include "PlumoGroomingTool/Shader/FurMaterials.h"
#include "PlumoGroomingTool/runtime/DefaultMaterialLoader.h"
#include "PlumoGroomingTool/runtime/Extensions.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/Resources.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace PlumoGroomingTool {
namespace {

using engine::Material;

/// The in/out values of one `loadDefaultMaterial` call.
struct Loaded {
    // The flags start true and the wind material starts filled, so a false or null result proves
    // that the call wrote it. The other two materials start null, which asks the loader to supply
    // them.
    bool isHdrp = true;
    bool isUrp = true;
    std::shared_ptr<Material> material;
    std::shared_ptr<Material> windMaterial = std::make_shared<Material>();
    std::shared_ptr<Material> motionVectorMaterial;
};

/// The fur materials registered; a source object whose renderer has a material.
class DefaultMaterialLoaderTest : public plumo::test::TestWorld {
protected:
    DefaultMaterialLoaderTest() {
        registerFurMaterials();
        renderer = &engine::GameObject::create("Pet").addComponent<engine::MeshRenderer>();
        renderer->setSharedMaterial(source);
    }
    ~DefaultMaterialLoaderTest() override {
        // Both are static state that outlives the fixture. Without the reset, a test that runs
        // after the scriptable pipeline one would start with that pipeline still selected.
        engine::RenderPipeline::setPipelineAssetTypeName("");
        engine::Resources::clear();
    }

    // Takes its argument by value, so the caller's struct keeps the original pointers and can be
    // compared with the result.
    Loaded load(Loaded in = {}) {
        DefaultMaterialLoader::loadDefaultMaterial(in.isHdrp, in.isUrp, in.material, in.windMaterial,
                                                   in.motionVectorMaterial, "Strands", renderer);
        return in;
    }

    // The renderer shares this object, so slots a test sets on it later are seen by the loader.
    std::shared_ptr<Material> source = std::make_shared<Material>();
    engine::MeshRenderer* renderer = nullptr;
    std::shared_ptr<engine::Texture2D> texture = std::make_shared<engine::Texture2D>(2, 2);
};

TEST_F(DefaultMaterialLoaderTest, BuiltInPipelineSeedsItsFurMaterialFromTheSource) {
    source->setTexture(DefaultMaterialLoader::MAIN_TEX, texture);
    // A competing texture in a second slot, there to show which slot takes precedence.
    source->setTexture(DefaultMaterialLoader::BASE_COLOR_MAP, std::make_shared<engine::Texture2D>(1, 1));
    source->setColor(DefaultMaterialLoader::COLOR, {0.5f, 0.25f, 1.0f, 1.0f});

    const Loaded out = load();
    EXPECT_FALSE(out.isHdrp);
    EXPECT_FALSE(out.isUrp);
    EXPECT_EQ(out.windMaterial, nullptr);
    ASSERT_NE(out.material, nullptr);
    // Seeding writes the source's texture and colour into the material, so it must work on a copy;
    // otherwise the registered resource would carry them into later loads.
    EXPECT_NE(out.material, engine::Resources::load<Material>("BIRPDefaultFurStrands")); // a copy
    EXPECT_EQ(out.material->shaderName(), Material::kFur);
    // The slots the fur program reads.
    EXPECT_EQ(out.material->getTexture("_MainColorTexture"), texture); // _MainTex wins
    EXPECT_EQ(out.material->getColor("_MainColor"), glm::vec4(0.5f, 0.25f, 1.0f, 1.0f));

    // The built-in pipeline's motion-vector material, found without an error.
    ASSERT_NE(out.motionVectorMaterial, nullptr);
    EXPECT_EQ(out.motionVectorMaterial->shaderName(), Material::kMotionVectors);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(DefaultMaterialLoaderTest, ALoadedModelsColourTextureColoursTheFur) {
    source->setTexture("_BaseMap", texture); // where the glTF loader puts a model's colour texture
    const Loaded out = load();
    ASSERT_NE(out.material, nullptr);
    EXPECT_EQ(out.material->getTexture("_MainColorTexture"), texture);
}

TEST_F(DefaultMaterialLoaderTest, AssignedMaterialsStay) {
    Loaded in;
    in.material = std::make_shared<Material>();
    in.motionVectorMaterial = std::make_shared<Material>();
    const Loaded out = load(in);
    // An assigned material is returned as the same object, neither replaced nor copied.
    EXPECT_EQ(out.material, in.material);
    EXPECT_EQ(out.motionVectorMaterial, in.motionVectorMaterial);
    EXPECT_EQ(out.windMaterial, nullptr); // emptied on every call
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(DefaultMaterialLoaderTest, ScriptablePipelinesUseTheirOwnSlots) {
    source->setTexture(DefaultMaterialLoader::MAIN_COLOR_TEXTURE_B, texture);
    source->setColor(DefaultMaterialLoader::MAIN_COLOR, {0.1f, 0.2f, 0.3f, 1.0f});

    engine::RenderPipeline::setPipelineAssetTypeName("UniversalRenderPipelineAsset");
    // Starts from a fresh Loaded, as does the second call below. Passing the previous result back
    // in would keep its material, and the new pipeline's one would not be loaded.
    Loaded out = load();
    EXPECT_TRUE(out.isUrp);
    EXPECT_FALSE(out.isHdrp);
    ASSERT_NE(out.material, nullptr);
    EXPECT_EQ(out.material->name, "URPDefaultFurStrands");
    EXPECT_EQ(out.material->getTexture(DefaultMaterialLoader::MAIN_COLOR_TEXTURE), texture);
    EXPECT_EQ(out.material->getColor(DefaultMaterialLoader::MAIN_COLOR), glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(out.motionVectorMaterial, nullptr); // not touched in the universal pipeline

    engine::RenderPipeline::setPipelineAssetTypeName("HighDefinitionRenderPipelineAsset");
    out = load();
    EXPECT_TRUE(out.isHdrp);
    ASSERT_NE(out.material, nullptr);
    // The same source texture lands in a different slot here than in the universal pipeline.
    EXPECT_EQ(out.material->getTexture(DefaultMaterialLoader::BASE_COLOR_MAP), texture);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(DefaultMaterialLoaderTest, SourceWithoutSlotsOrRenderer) {
    EXPECT_EQ(DefaultMaterialLoader::tryToGetSourceTexture(nullptr), nullptr);
    EXPECT_FALSE(DefaultMaterialLoader::tryToGetSourceColor(nullptr));
    // This renderer has a material, but none of its slots is set, which gives the same empty
    // answer as a missing renderer.
    EXPECT_EQ(DefaultMaterialLoader::tryToGetSourceTexture(renderer), nullptr);
    EXPECT_FALSE(DefaultMaterialLoader::tryToGetSourceColor(renderer));

    const auto material =
        DefaultMaterialLoader::createMaterial("BIRPDefaultFurStrands", DefaultMaterialLoader::MAIN_COLOR,
                                              DefaultMaterialLoader::MAIN_COLOR_TEXTURE, nullptr);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getColor(DefaultMaterialLoader::MAIN_COLOR), glm::vec4(1.0f)); // the resource's own
    // An unknown resource name yields null even with a valid renderer.
    EXPECT_EQ(DefaultMaterialLoader::createMaterial("NoSuchMaterial", 0, 0, renderer), nullptr);
    EXPECT_NE(DefaultMaterialLoader::errorCheckMaterial(Material::kUnlit), nullptr);
}

TEST_F(DefaultMaterialLoaderTest, CameraChoice) {
    // No camera exists yet, so the fallback finds nothing and returns null.
    EXPECT_EQ(Extensions::getCamera(nullptr), nullptr);
    auto& other = engine::GameObject::create("Other").addComponent<engine::Camera>();
    auto& mainObject = engine::GameObject::create("Main");
    mainObject.setTag("MainCamera");
    auto& main = mainObject.addComponent<engine::Camera>();
    // The untagged camera was created first, so the tag decides the fallback and not the order of
    // creation.
    EXPECT_EQ(Extensions::getCamera(nullptr), &main);
    // A camera that is passed in wins over the main one.
    EXPECT_EQ(Extensions::getCamera(&other), &other);
}

} // namespace
} // namespace PlumoGroomingTool
