/*
 * Checks how the shave controller paints shaved squares into a mask that belongs to it alone.
 * Activating the model gives the renderer a copy of the material and a writable copy of the mask;
 * Shave stamps into that copy, and deactivating marks the controller so that the next activation
 * copies afresh. The tests therefore drive it by switching the object off and on, and compare the
 * result with the source mask and material kept by the fixture.
 */
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "game/core/GameWorld.h"
#include "game/tools/ShaveController.h"

#include <gtest/gtest.h>
#include <memory>

using engine::GameObject;

namespace {

constexpr int kMaskSize = 512;
const glm::vec4 kUnshaved{1.0f};
// Only the colour goes to zero; alpha stays at 1.
const glm::vec4 kShaved{0.0f, 0.0f, 0.0f, 1.0f};

/// A grooming model, shown after the scene started: a fur renderer whose material's main texture is a white
/// 512 × 512 mask, with its shave controller, next to the menu.
class ShaveControllerTest : public GameWorld {
protected:
    // The builder runs inside loadScene, which also runs the frame that starts the scene. The
    // model stays hidden through it, so its activation comes afterwards, with the menu already in
    // place.
    void SetUp() override {
        mask = std::make_shared<engine::Texture2D>(kMaskSize, kMaskSize);
        mask->setPixels(std::vector<glm::vec4>(kMaskSize * kMaskSize, kUnshaved));
        sourceMaterial = std::make_shared<engine::Material>(std::string(engine::Material::kFur));
        sourceMaterial->setMainTexture(mask);
        loadScene(1, [this](engine::Scene&) {
            menu = addMenu();
            GameObject& model = GameObject::create("GroomingModel");
            model.addComponent<PlumoGroomingTool::FurRenderer>().material = sourceMaterial;
            shave = model.addComponent<ShaveController>();
            model.setActive(false); // shown for the cutting step
        });
        shave->gameObject().setActive(true);
    }

    /// Pixels of the writable mask that differ from the unshaved colour.
    int shavedPixels() const {
        // Counts any change, not just the shaved colour, so a pixel written with a wrong value is
        // counted too.
        int count = 0;
        for (const glm::vec4& pixel : shave->temporaryMaskTexture->getPixels()) {
            count += pixel != kUnshaved;
        }
        return count;
    }

    // The fixture keeps the source mask and material, so the tests can tell them from the
    // controller's copies.
    std::shared_ptr<engine::Texture2D> mask;
    std::shared_ptr<engine::Material> sourceMaterial;
    engine::Ref<MenuManager> menu;
    engine::Ref<ShaveController> shave;
};

// The writable mask is bound as _MainTexture on the copied material only. The source material has
// its mask as the main texture and must not gain that property.
TEST_F(ShaveControllerTest, ActivationGivesTheRendererPrivateCopies) {
    const auto& renderer = *shave->getComponent<PlumoGroomingTool::FurRenderer>();
    ASSERT_TRUE(shave->furRendMat);
    EXPECT_EQ(renderer.material, shave->furRendMat);
    EXPECT_NE(shave->furRendMat, sourceMaterial);
    EXPECT_EQ(shave->originalMaskTexture, mask);
    ASSERT_TRUE(shave->temporaryMaskTexture);
    EXPECT_NE(shave->temporaryMaskTexture, mask);
    EXPECT_EQ(shave->furRendMat->getTexture("_MainTexture"), shave->temporaryMaskTexture);
    EXPECT_FALSE(sourceMaterial->hasProperty("_MainTexture"));
    EXPECT_TRUE(menu->groomingChairRotateButtonsHolder->activeSelf());
}

TEST_F(ShaveControllerTest, StampsSquaresClippedAtTheEdgesOfTheMaskAndOfTheAtlasTile) {
    struct Case {
        glm::vec2 uv;
        int radius;
        int x0, x1, y0, y1; // the changed columns and rows, both ends included
        int tiles = 1;
    };
    // The centre is the uv times 512 with the fraction dropped, and the square reaches radius
    // pixels to each side: 0.25 gives 128, so columns 28 to 228. With 4 tiles, 0.3 gives 153, in
    // the tile of columns 128 to 255; 53 to 253 is cut to 128 to 253.
    const Case cases[] = {
        {{0.0f, 0.0f}, 100, 0, 100, 0, 100},       // lower left corner: 101 × 101
        {{0.999f, 0.5f}, 100, 411, 511, 156, 356}, // right edge: nothing wraps to the left
        {{0.5f, 0.5f}, 0, 256, 256, 256, 256},     // radius 0: one pixel
        {{0.5f, 0.999f}, 2, 254, 258, 509, 511},   // top edge
        {{0.25f, 0.75f}, 100, 28, 228, 284, 484},  // inside: 201 × 201
        // 4 × 4 tiles of 128 pixels: a large stamp stays in the tile of its centre.
        {{0.3f, 0.3f}, 100, 128, 253, 128, 253, 4},
        {{0.26f, 0.74f}, 100, 128, 233, 278, 383, 4},
        {{0.3f, 0.3f}, 2, 151, 155, 151, 155, 4}, // well inside its tile: the full square
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "uv " << c.uv.x << ", " << c.uv.y << " radius " << c.radius << " tiles " << c.tiles);
        shave->atlasTiles = c.tiles;
        // Unshaves the mask in place, so each count covers one stamp without a reactivation.
        shave->temporaryMaskTexture->setPixels(std::vector<glm::vec4>(kMaskSize * kMaskSize, kUnshaved));
        // Taken after the reset, so that the difference is the stamp's own: one upload for the
        // whole square, not one per pixel.
        const auto uploads = shave->temporaryMaskTexture->contentVersion();

        shave->Shave(c.uv, c.radius);

        EXPECT_EQ(shave->temporaryMaskTexture->contentVersion(), uploads + 1);
        // Both ends are included, hence the + 1: the top edge case changes 5 × 3 = 15 pixels. The
        // count alone would accept a square in the wrong place; the four corners fix its position.
        EXPECT_EQ(shavedPixels(), (c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1));
        for (int x : {c.x0, c.x1}) {
            for (int y : {c.y0, c.y1}) {
                EXPECT_EQ(shave->temporaryMaskTexture->getPixel(x, y), kShaved) << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(mask->getPixel(0, 0), kUnshaved); // the source mask is never written
}

TEST_F(ShaveControllerTest, ReactivationStartsFromAnUnshavedMask) {
    shave->Shave({0.5f, 0.5f}, 100);
    // Holding the old texture and material keeps them alive, so the new ones cannot reuse their
    // addresses and the inequalities below are meaningful.
    const auto stamped = shave->temporaryMaskTexture;
    const auto stampedMaterial = shave->furRendMat;

    shave->gameObject().setActive(false);
    EXPECT_TRUE(shave->needsInitialization);
    EXPECT_FALSE(menu->groomingChairRotateButtonsHolder->activeSelf());

    shave->gameObject().setActive(true);
    EXPECT_NE(shave->temporaryMaskTexture, stamped);
    EXPECT_NE(shave->furRendMat, stampedMaterial);
    EXPECT_EQ(shavedPixels(), 0);
    EXPECT_EQ(shave->furRendMat->getTexture("_MainTexture"), shave->temporaryMaskTexture);
    EXPECT_TRUE(menu->groomingChairRotateButtonsHolder->activeSelf());
}

// Here the writable copy takes the place of the main texture, the same slot the source mask is
// read from. The next activation must still start from the source mask, or the earlier stamp would
// be copied along.
TEST_F(ShaveControllerTest, AMaskWrittenOverTheMainTextureIsRestoredToo) {
    shave->textureName = "_MainTex";
    // The new texture name takes effect through a fresh activation.
    shave->gameObject().setActive(false);
    shave->gameObject().setActive(true);
    shave->Shave({0.5f, 0.5f}, 10);
    ASSERT_GT(shavedPixels(), 0);

    shave->gameObject().setActive(false);
    shave->gameObject().setActive(true);
    EXPECT_EQ(shave->originalMaskTexture, mask);
    EXPECT_EQ(shavedPixels(), 0);
    EXPECT_EQ(shave->furRendMat->mainTexture(), shave->temporaryMaskTexture);
}

} // namespace
