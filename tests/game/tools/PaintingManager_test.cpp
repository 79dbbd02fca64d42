/*
 * Checks how the colour bar is built from a list of colours and how paint mode and taps change the
 * selection. SetUp makes a canvas with one button and three colours, lets the manager fill the
 * bar, and spreads the buttons out so that tapColor can hit them by pixel. Taps travel the real
 * route, from pointer input through the event system and the button to the picker. The tests then
 * compare three records: the manager's current colour, the indicators shown, and the announced
 * colours collected in changes.
 */
#include "engine/core/Prefab.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "game/core/GameWorld.h"
#include "game/tools/ColorPickHolderController.h"
#include "game/tools/PaintingManager.h"

#include <gtest/gtest.h>
#include <vector>

using engine::GameObject;

namespace {

const glm::vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};
const glm::vec4 kGreen{0.0f, 1.0f, 0.0f, 1.0f};
const glm::vec4 kBlue{0.0f, 0.0f, 1.0f, 1.0f};

/// A 1000 × 1000 screen with a colour bar of red, green and blue buttons, 100 pixels wide each, on a canvas
/// at one pixel per unit; every colour change the bar announces is recorded.
class PaintingManagerTest : public GameWorld {
protected:
    void SetUp() override {
        engine::Screen::setSize(1000, 1000);
        // One colour button: a tinted image with a selection indicator, pressed through its button.
        auto button = engine::Prefab::create("ColorButton", [](GameObject& root) {
            // With anchors and pivot at the lower left, anchoredPosition is the button's lower
            // left corner in pixels.
            auto& rect = root.addComponent<engine::UIRect>();
            rect.anchorMin = rect.anchorMax = rect.pivot = {0.0f, 0.0f};
            rect.sizeDelta = {100.0f, 100.0f};
            auto& picker = root.addComponent<ColorPickHolderController>();
            picker.colorFillImage = root.addComponent<engine::Image>();
            picker.selectedIndicator = GameObject::create("Selected", &root.transform());
            // The manager's later buttons have to react to presses as well, so the handler is
            // attached in the prefab and bound to the picker built alongside it.
            root.addComponent<engine::Button>().onPointerDown.subscribe(
                [ref = engine::Ref<ColorPickHolderController>(picker)] { ref->OnPointerDown(); });
        });
        loadScene(1, [this, button](engine::Scene&) {
            menu = addMenu();
            GameObject::create("Events").addComponent<engine::EventSystem>();
            auto& canvas = GameObject::create("Canvas").addComponent<engine::Canvas>();
            canvas.referenceResolution = {1000.0f, 1000.0f};
            GameObject& bar = GameObject::create("Bar", &canvas.transform());
            auto& manager = GameObject::create("Painting").addComponent<PaintingManager>();
            manager.paintingColorModels = {{.colorName = "Red", .color = kRed},
                                           {.colorName = "Green", .color = kGreen},
                                           {.colorName = "Blue", .color = kBlue}};
            manager.paintingColorsHolder = bar;
            // Just one button is placed by hand; the manager adds the other two when the scene
            // starts.
            manager.firstColorPrefab = button->instantiate(&bar.transform());
            // Subscribed while the scene is still being built, so an announcement made during
            // start-up would be recorded too.
            manager.paintingColorChanged.subscribe([this](glm::vec4 colour) { changes.push_back(colour); });
            painting = manager;
        });
        // Line the buttons up left to right, as the bar's layout does.
        for (engine::Transform* child : painting->paintingColorsHolder->transform().children()) {
            // The buttons start out with the same position and would cover each other. Sibling
            // indices 0, 1 and 2 move them to x = 0, 100 and 200.
            child->getComponent<engine::UIRect>()->anchoredPosition = {100.0f * child->siblingIndex(), 0.0f};
        }
    }
    void TearDown() override { engine::Screen::reset(); }

    void tapColor(int index) {
        // The centre of the button: index 2 gives (250, 50), inside the span from 200 to 300. The
        // bar has to be visible, so paint mode must be on.
        const glm::vec2 p{100.0f * index + 50.0f, 50.0f};
        engine::Input::pointerDown(p);
        runFrames(1);
        // Press and release fall in separate frames, so a following tap begins with a fresh press.
        engine::Input::pointerUp(p);
        runFrames(1);
    }

    bool indicatorShown(int index) const {
        return painting->currentColorModels[index]
            ->colorPickHolderController->selectedIndicator->activeSelf();
    }

    engine::Ref<MenuManager> menu;
    engine::Ref<PaintingManager> painting;
    std::vector<glm::vec4> changes;
};

TEST_F(PaintingManagerTest, BuildsTheBarInListOrderWithNothingSelected) {
    const auto& bar = painting->paintingColorsHolder->transform();
    ASSERT_EQ(bar.childCount(), 3);
    ASSERT_EQ(painting->currentColorModels.size(), 3u);
    // The hand-placed button is reused for the first colour and not left over as a fourth.
    EXPECT_EQ(&bar.getChild(0)->gameObject(), painting->firstColorPrefab.get());
    const glm::vec4 colours[] = {kRed, kGreen, kBlue};
    for (int k = 0; k < 3; ++k) {
        const auto& model = *painting->currentColorModels[k];
        EXPECT_EQ(model.colorId, k);
        EXPECT_EQ(model.color, colours[k]);
        EXPECT_EQ(model.colorPickHolderController->colorFillImage->color, colours[k]);
        EXPECT_EQ(&model.colorPickHolderController->gameObject(), &bar.getChild(k)->gameObject());
        EXPECT_FALSE(model.isSelected);
        EXPECT_FALSE(indicatorShown(k));
    }
    EXPECT_EQ(painting->currentColorModels[2]->colorName, "Blue");
    EXPECT_FALSE(painting->isPaintModeOn);
    EXPECT_FALSE(painting->paintingColorsHolder->activeSelf());
    EXPECT_FALSE(menu->groomingChairRotateButtonsHolder->activeSelf());
    EXPECT_FALSE(painting->currentSelectedColor);
    // Building the bar selects nothing, so nothing may have been announced before paint mode is
    // entered.
    EXPECT_TRUE(changes.empty());
}

TEST_F(PaintingManagerTest, EnteringPaintModeTwiceRaisesTheEventOnce) {
    painting->TogglePaintMode(true);
    painting->TogglePaintMode(true);

    // The second call finds paint mode already on. Had it selected the first colour again, red
    // would appear here twice and the log line below would count 2.
    EXPECT_EQ(changes, std::vector<glm::vec4>{kRed});
    EXPECT_TRUE(painting->paintingColorsHolder->activeSelf());
    EXPECT_TRUE(menu->groomingChairRotateButtonsHolder->activeSelf());
    EXPECT_TRUE(indicatorShown(0));
    EXPECT_EQ(log.count("Select color: 0"), 1);
}

TEST_F(PaintingManagerTest, TapsSelectOneColourAndReenteringSelectsTheFirstAgain) {
    painting->TogglePaintMode(true);
    tapColor(2);
    tapColor(2); // the selected colour: nothing happens
    EXPECT_EQ(changes, (std::vector<glm::vec4>{kRed, kBlue}));
    EXPECT_EQ(painting->currentSelectedColor->colorId, 2);
    EXPECT_FALSE(indicatorShown(0));
    EXPECT_TRUE(indicatorShown(2));

    painting->TogglePaintMode(false);
    EXPECT_FALSE(painting->paintingColorsHolder->activeSelf());
    EXPECT_FALSE(menu->groomingChairRotateButtonsHolder->activeSelf());
    EXPECT_EQ(painting->currentSelectedColor->colorId, 2); // the selection survives leaving paint mode

    painting->TogglePaintMode(true);
    // Re-entering moves the selection from blue back to the first colour, and this real change is
    // announced as a second red.
    EXPECT_EQ(changes, (std::vector<glm::vec4>{kRed, kBlue, kRed}));
    EXPECT_EQ(painting->currentSelectedColor->colorId, 0);
    EXPECT_TRUE(indicatorShown(0));
    EXPECT_FALSE(indicatorShown(2));
}

} // namespace
