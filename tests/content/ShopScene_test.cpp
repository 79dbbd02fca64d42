/*
 * Plays one day in the built shop scene: a customer arrives with a request, the player picks a
 * paint colour, the grooming steps are run through, and the result card fills in. The test drives
 * the singleton managers directly and advances the game frame by frame until an expected state
 * appears. Each stage starts from the state the previous one left, so the stages cannot be
 * reordered.
 */
#include "content/scenes/ShopScene.h"
#include "engine/input/Input.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "game/core/GameManager.h"
#include "game/core/GameWorld.h"
#include "game/levels/LevelsManager.h"
#include "game/presentation/MenuManager.h"
#include "game/tools/ColorPickHolderController.h"
#include "game/tools/PaintingManager.h"

#include <gtest/gtest.h>

namespace {

// A missing object counts as not shown, and so does an active object under an inactive parent.
bool shown(const engine::GameObject* object) {
    return object && object->activeInHierarchy();
}

/// The shop scene as the game builds it, at 30 frames a second.
class ShopSceneTest : public GameWorld {
protected:
    ShopSceneTest() : GameWorld(1.0f / 30.0f) {}
    void SetUp() override {
        loadMainScene([](engine::Scene&) { content::buildShopScene(); });
    }

    /// Runs frames until `condition` holds, at most `seconds` long; returns whether it held.
    template <class F>
    bool runUntil(F condition, float seconds) {
        // The factor 30 must match the frame time given to the constructor: 10 seconds become 300
        // frames. The condition is tested before each frame and once more after the last, so a
        // state reached on the final frame still counts.
        for (int i = 0; i < static_cast<int>(seconds * 30.0f); ++i) {
            if (condition()) {
                return true;
            }
            runFrames(1);
        }
        return condition();
    }

    static MenuManager& menu() { return *MenuManager::instance(); }
    static LevelsManager& levels() { return *LevelsManager::instance(); }
};

TEST_F(ShopSceneTest, ADayReadsFromTheRequestToTheFilledCard) {
    // Nothing asks for anything before a customer stands at the counter.
    EXPECT_FALSE(shown(menu().speakBubbleHolder.get()));
    EXPECT_FALSE(shown(menu().tapToStartButton.get()));
    ASSERT_TRUE(runUntil([] { return shown(menu().speakBubbleHolder.get()); }, 10.0f));
    ASSERT_TRUE(levels().currentGroomingRequest);
    EXPECT_EQ(menu().bubbleGoalLabel->text, levels().currentGroomingRequest->groomName);
    EXPECT_TRUE(menu().bubbleGoalImage->sprite);
    EXPECT_TRUE(shown(menu().tapToStartButton.get()));

    // The paint colours sit apart, so each can be picked.
    const auto& colours = PaintingManager::instance()->currentColorModels;
    ASSERT_GE(colours.size(), 2u);
    const engine::Rect first =
        colours[0]->colorPickHolderController->getComponent<engine::UIRect>()->screenRect();
    const engine::Rect second =
        colours[1]->colorPickHolderController->getComponent<engine::UIRect>()->screenRect();
    // Only a vertical gap is accepted, in either order. Buttons placed side by side at the same
    // height would fail.
    EXPECT_TRUE(first.max().y <= second.min().y || second.max().y <= first.min().y)
        << "the second colour button lies over the first";
    // A press on the second button picks its colour.
    menu().gamePlayPanel->setActive(true);
    PaintingManager::instance()->TogglePaintMode(true);
    runFrames(1);
    // A frame runs between press and release, so that the game sees them in separate frames.
    engine::Input::pointerDown(second.center());
    runFrames(1);
    engine::Input::pointerUp(second.center());
    runFrames(1);
    ASSERT_TRUE(PaintingManager::instance()->currentSelectedColor);
    EXPECT_EQ(PaintingManager::instance()->currentSelectedColor->colorId, 1);
    PaintingManager::instance()->TogglePaintMode(false);
    menu().gamePlayPanel->setActive(false);

    // Through the steps and back: the grooming controls leave as the camera pans back.
    levels().StartGroomingProcess();
    ASSERT_TRUE(runUntil([] { return !levels().isInShopScene; }, 2.0f));
    ASSERT_TRUE(runUntil(
        [] {
            // The condition has a side effect: each poll asks for the next step, about once per
            // frame, until the shop scene is back.
            levels().MoveToNextGroomingProcess();
            return levels().isInShopScene;
        },
        20.0f));
    // Checked without running another frame, at the moment isInShopScene turns true, which is when
    // a panel that lingers would still be visible.
    EXPECT_FALSE(shown(menu().gamePlayPanel.get())) << "the grooming panel stays up during the pan";
    EXPECT_TRUE(shown(menu().shopUIHolder.get()));

    ASSERT_TRUE(runUntil([] { return shown(menu().gameFinishedPanel.get()); }, 30.0f));
    runFrames(1);
    EXPECT_EQ(menu().finalScoreLabel->text, "0.00m");
    EXPECT_FALSE(menu().earnedMoneyLabel->text.empty());
    EXPECT_NE(menu().earnedMoneyLabel->text, "0") << "the customer paid";
    const auto* customers = menu().gameFinishedPanel->transform().find("Card")->find("Customers");
    ASSERT_NE(customers, nullptr);
    EXPECT_EQ(customers->find("Value")->gameObject().getComponent<engine::Text>()->text, "1");
}

} // namespace
