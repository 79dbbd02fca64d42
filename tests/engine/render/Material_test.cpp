/*
 * Checks how materials store properties, how copies stay independent and when a renderer makes its
 * own material. Values live under names or the matching ids and come into being when first set. A
 * renderer starts from a shared material and swaps in a private copy on the first access through
 * material(), so a later edit does not reach other renderers.
 */
#include "engine/core/GameObject.h"
#include "engine/gpu/ShaderProperty.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "support/TestWorld.h"

#include <memory>

using namespace engine;

using MaterialTest = plumo::test::TestWorld;

TEST_F(MaterialTest, CopiesHaveTheirOwnValuesAndShareTextures) {
    auto texture = std::make_shared<Texture2D>(2, 2);
    Material original("Fur");
    original.name = "fur";
    original.setTexture("_ShaveTexture", texture);
    original.setColor({1, 0, 0, 1});
    original.setFloat("_Length", 0.5f);
    original.enableKeyword("HAS_CLUMPS");
    // The render queue is not set here; it follows from the blend mode, which is why the two
    // materials end up in different queues below.
    original.blendMode = BlendMode::AlphaBlend;

    auto copy = original.copy();
    EXPECT_EQ(copy->shaderName(), "Fur");
    EXPECT_EQ(copy->getTexture("_ShaveTexture"), texture);
    copy->setColor({0, 1, 0, 1});
    copy->setFloat("_Length", 2.0f);
    // Clears the slot of the copy only; the texture object itself is shared, not duplicated.
    copy->setTexture("_ShaveTexture", nullptr);
    copy->disableKeyword("HAS_CLUMPS");
    copy->blendMode = BlendMode::Opaque;

    EXPECT_EQ(original.color(), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(original.getFloat("_Length"), 0.5f);
    EXPECT_EQ(original.getTexture("_ShaveTexture"), texture);
    EXPECT_TRUE(original.isKeywordEnabled("HAS_CLUMPS"));
    EXPECT_EQ(original.renderQueue(), RenderQueue::Transparent);
    EXPECT_EQ(copy->renderQueue(), RenderQueue::Geometry);
}

TEST_F(MaterialTest, PropertiesExistOnceSetAndReadByNameOrId) {
    Material material;
    // Reading a property that was not set gives null or zeros and does not create it.
    EXPECT_FALSE(material.hasProperty("_MainTex"));
    EXPECT_EQ(material.getTexture("_MainTex"), nullptr);
    EXPECT_EQ(material.getColor("_BaseColor"), glm::vec4(0.0f));

    material.setTexture("_MainTex", nullptr); // declares the slot
    EXPECT_TRUE(material.hasProperty(ShaderProperty::id("_MainTex")));
    material.setInt(ShaderProperty::id("_Cull"), 2);
    // Integers and floats share one store, as do vectors and colours, so each can be read back as
    // the other.
    EXPECT_EQ(material.getFloat("_Cull"), 2.0f);
    material.setVector("_Wind", {1, 2, 3, 4});
    EXPECT_EQ(material.getColor("_Wind"), glm::vec4(1, 2, 3, 4));
    // Counts _MainTex, _Cull and _Wind; the earlier read of _BaseColor added nothing.
    EXPECT_EQ(material.properties().size(), 3u);

    EXPECT_TRUE(Material::shaderExists("Hidden/BuiltInMotionVectorOnly"));
    EXPECT_FALSE(Material::shaderExists("Toon"));
    // Constructed only for the message it logs; an unknown shader name does not make construction
    // fail.
    Material unknown("Toon");
    EXPECT_TRUE(log.contains(LogLevel::Error, "There is no shader 'Toon'; the material draws unlit."));
}

TEST_F(MaterialTest, RendererMaterialIsAPrivateCopyMadeOnce) {
    auto shared = std::make_shared<Material>("Lit");
    shared->name = "skin";
    MeshRenderer& a = GameObject::create("a").addComponent<MeshRenderer>();
    MeshRenderer& b = GameObject::create("b").addComponent<MeshRenderer>();
    EXPECT_EQ(a.material(), nullptr);
    a.setSharedMaterial(shared);
    b.setSharedMaterial(shared);

    const std::shared_ptr<Material> own = a.material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->name, "skin (Instance)");
    EXPECT_EQ(a.material(), own);
    // The copy has also taken the place of the shared material in this renderer, so both getters
    // now return it.
    EXPECT_EQ(a.sharedMaterial(), own);
    own->setColor({0, 0, 1, 1});
    EXPECT_EQ(shared->color(), glm::vec4(0.0f));
    EXPECT_EQ(b.sharedMaterial(), shared);

    // An assigned material is the renderer's own; a new shared one is copied again on access.
    auto assigned = std::make_shared<Material>("Unlit");
    a.setMaterial(assigned);
    EXPECT_EQ(a.material(), assigned);
    // Setting a shared material ends the ownership of the previous one, so the next access makes a
    // copy again.
    a.setSharedMaterial(shared);
    EXPECT_NE(a.material(), shared);
}
