/*
 * Checks how rectangles, canvases and sliders turn layout settings into screen pixels. An
 * element's rectangle comes from its parent's rectangle, its anchors, pivot, position and size,
 * and the canvas scales the result to the screen. Tests change the fields directly and then read
 * screenRect or the collected drawables, with no frame run in between. The expected numbers use an
 * origin at the lower left with y pointing up.
 */
#include "engine/core/GameObject.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "support/TestWorld.h"

using namespace engine;

namespace {

// The small tolerance absorbs float rounding, such as that from a scale of 0.7071, and is far
// below a visible pixel.
void expectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

/// A 1000 × 2000 screen with a canvas authored for that size (one pixel per unit).
class Layout : public plumo::test::TestWorld {
protected:
    Layout() {
        Screen::setSize(1000, 2000);
        // The canvas member already exists when this body runs, because its initialiser comes
        // first.
        canvas.referenceResolution = {1000.0f, 2000.0f};
    }
    ~Layout() override { Screen::reset(); }

    UIRect& element(const std::string& name, Transform& parent) {
        return GameObject::create(name, &parent).addComponent<UIRect>();
    }

    // Must stay declared before canvas, whose initialiser adds a component to this object.
    GameObject& root = GameObject::create("canvas");
    Canvas& canvas = root.addComponent<Canvas>();
};

TEST_F(Layout, AnchorsAndPivotPlaceTheRectangle) {
    struct Case {
        const char* name;
        glm::vec2 anchorMin, anchorMax, pivot, position, size;
        Rect expected;
    };
    // The size is the span between the anchors plus sizeDelta, so "stretch with margins" gives
    // 1000 - 20 = 980 by 2000 - 40 = 1960. The pivot is then placed at the anchor point plus the
    // position. In "bottom right corner" that puts the right edge at 1000 - 5 = 995 and the left
    // edge at 995 - 100 = 895.
    const Case cases[] = {
        {"centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.0f, 0.0f},
         {100.0f, 50.0f},
         {450, 975, 100, 50}},
        {"top left corner", {0, 1}, {0, 1}, {0, 1}, {10, -20}, {100, 50}, {10, 1930, 100, 50}},
        {"bottom right corner", {1, 0}, {1, 0}, {1, 0}, {-5, 5}, {100, 50}, {895, 5, 100, 50}},
        {"stretch with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {10, 20, 980, 1960}},
        {"stretch shifted", {0, 0}, {1, 1}, {0.5f, 0.5f}, {30, 0}, {0, 0}, {30, 0, 1000, 2000}},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 200}, {0, 1800, 1000, 200}},
        {"anchor box", {0.25f, 0.5f}, {0.75f, 0.5f}, {0, 0}, {0, 0}, {0, 100}, {250, 1000, 500, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Elements from earlier rows stay under the canvas, but siblings do not influence each
        // other's rectangles.
        UIRect& r = element(c.name, root.transform());
        r.anchorMin = c.anchorMin;
        r.anchorMax = c.anchorMax;
        r.pivot = c.pivot;
        r.anchoredPosition = c.position;
        r.sizeDelta = c.size;
        expectRect(r.screenRect(), c.expected);
    }
}

TEST_F(Layout, NestedRectanglesLayOutInTheirParent) {
    UIRect& panel = element("panel", root.transform());
    panel.anchorMin = panel.anchorMax = panel.pivot = {0.0f, 0.0f};
    panel.anchoredPosition = {100.0f, 200.0f};
    panel.sizeDelta = {400.0f, 300.0f};

    // A plain object between the two passes the panel's rectangle through.
    GameObject& group = GameObject::create("group", &panel.transform());
    UIRect& bar = element("bar", group.transform());
    bar.anchorMin = {0.0f, 1.0f};
    bar.anchorMax = {1.0f, 1.0f};
    bar.pivot = {0.5f, 1.0f};
    bar.sizeDelta = {-20.0f, 50.0f};
    UIRect& icon = element("icon", bar.transform());
    icon.anchorMin = icon.anchorMax = {1.0f, 0.5f};
    icon.pivot = {1.0f, 0.5f};
    icon.sizeDelta = {40.0f, 40.0f};

    expectRect(panel.screenRect(), {100, 200, 400, 300});
    // The bar spans the panel's width less 20, so 380, centred on x = 300 and therefore starting
    // at 110. Its top lies on the panel's top at 500, and a height of 50 puts its lower edge at
    // 450.
    expectRect(bar.screenRect(), {110, 450, 380, 50});
    expectRect(icon.screenRect(), {450, 455, 40, 40});
    // The screen position is the pivot point, here the middle of the icon's right edge, and not
    // the corner that the rectangle starts from.
    EXPECT_NEAR(icon.screenPosition().x, 490.0f, 1e-3f);
    EXPECT_NEAR(icon.screenPosition().y, 475.0f, 1e-3f);

    // A local scale scales the element about its pivot, and its children with it.
    bar.transform().setLocalScale({0.5f, 0.5f, 1.0f});
    // The pivot stays at (300, 500) while the sizes halve: 300 - 95 = 205 and 500 - 25 = 475. The
    // icon follows the bar's new right edge at 395, so it starts at 395 - 20 = 375.
    expectRect(bar.screenRect(), {205, 475, 190, 25});
    expectRect(icon.screenRect(), {375, 477.5f, 20, 20});
}

TEST_F(Layout, CanvasScalesTheReferenceLayoutToTheScreen) {
    struct Case {
        int width, height;
        float match;
        float scale;
    };
    // On the square screen the width ratio is 1000 / 1000 = 1 and the height ratio 1000 / 2000 =
    // 0.5. A match of 0 takes the first and 1 takes the second. Halfway the result is the square
    // root of 1 × 0.5, about 0.707, and not the plain average of 0.75.
    const Case cases[] = {
        {500, 1000, 0.0f, 0.5f},
        {2000, 4000, 1.0f, 2.0f},
        {1000, 1000, 0.0f, 1.0f},
        {1000, 1000, 1.0f, 0.5f},
        {1000, 1000, 0.5f, std::sqrt(0.5f)},
    };
    UIRect& box = element("box", root.transform());
    box.anchorMin = box.anchorMax = box.pivot = {0.0f, 0.0f};
    box.anchoredPosition = {100.0f, 100.0f};
    box.sizeDelta = {200.0f, 100.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " match " << c.match);
        Screen::setSize(c.width, c.height);
        canvas.matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas.scaleFactor(), c.scale, 1e-4f);
        expectRect(box.screenRect(), {100 * c.scale, 100 * c.scale, 200 * c.scale, 100 * c.scale});
    }

    // In this mode neither the screen size nor the match counts, so 100 units become 300 pixels.
    canvas.scaleMode = CanvasScaleMode::ConstantPixelSize;
    canvas.constantScaleFactor = 3.0f;
    expectRect(box.screenRect(), {300, 300, 600, 300});
}

TEST_F(Layout, DrawablesFollowDrawOrderAndFill) {
    Screen::setSize(500, 1000); // scale 0.5
    UIRect& back = element("back", root.transform());
    back.stretch();
    auto& backImage = back.gameObject().addComponent<Image>();
    backImage.color = {0.0f, 0.0f, 1.0f, 1.0f};

    UIRect& bar = element("bar", back.transform());
    bar.anchorMin = bar.anchorMax = bar.pivot = {0.0f, 0.0f};
    bar.sizeDelta = {400.0f, 40.0f};
    auto& fill = bar.gameObject().addComponent<Image>();
    fill.fillMethod = Image::FillMethod::Horizontal;
    // A quarter of the 400 units is 100, which the canvas scale turns into 50 pixels. The texture
    // area is cut in the same proportion, from a width of 1 to 0.25, so the picture is cropped and
    // not squeezed.
    fill.fillAmount = 0.25f;
    fill.sprite = {std::make_shared<Texture2D>(4, 4), {0.0f, 0.5f, 1.0f, 0.5f}};

    UIRect& label = element("label", root.transform());
    auto& text = label.gameObject().addComponent<Text>();
    text.text = "DAY 1";
    text.fontSize = 40.0f;

    UIRect& hidden = element("hidden", root.transform());
    hidden.gameObject().addComponent<Image>();
    hidden.gameObject().setActive(false);

    // A parent comes before its child and an earlier sibling's whole branch before the next
    // sibling. The inactive element adds nothing, which leaves three.
    const auto drawables = canvas.collectDrawables();
    ASSERT_EQ(drawables.size(), 3u);
    EXPECT_EQ(drawables[0].color, backImage.color);
    expectRect(drawables[0].rect, {0, 0, 500, 1000});
    expectRect(drawables[1].rect, {0, 0, 50, 20});
    expectRect(drawables[1].uvRect, {0.0f, 0.5f, 0.25f, 0.5f});
    EXPECT_EQ(drawables[1].texture, fill.sprite.texture);
    // An image without a sprite is still collected, with its colour and a null texture.
    EXPECT_EQ(drawables[0].texture, nullptr);
    EXPECT_EQ(drawables[2].text, "DAY 1");
    // Font size scales with the canvas like any length: 40 × 0.5 = 20.
    EXPECT_FLOAT_EQ(drawables[2].fontSize, 20.0f);
}

TEST_F(Layout, SliderFillFollowsTheClampedValue) {
    auto& slider = GameObject::create("slider", &root.transform()).addComponent<Slider>();
    UIRect& fill = element("fill", slider.transform());
    // The slider shows its value by moving the anchors of this element.
    slider.fillRect = fill;
    std::vector<float> changes;
    slider.onValueChanged.subscribe([&](float v) { changes.push_back(v); });

    slider.setValue(0.4f);
    EXPECT_FLOAT_EQ(fill.anchorMax.x, 0.4f);
    EXPECT_EQ(fill.anchorMin, glm::vec2(0.0f));
    // The range is still 0 to 1, so 3 is clamped to 1, and listeners get the clamped value.
    slider.setValue(3.0f);
    EXPECT_FLOAT_EQ(slider.value(), 1.0f);
    slider.setValue(1.0f); // unchanged: no event

    // The ends are given in reverse and get swapped. The value 1 is kept, so its share of the new
    // range is 1 / 10 = 0.1.
    slider.setRange(10.0f, 0.0f);
    EXPECT_FLOAT_EQ(slider.maxValue(), 10.0f);
    EXPECT_FLOAT_EQ(slider.normalizedValue(), 0.1f);
    slider.direction = Slider::Direction::BottomToTop;
    slider.setValue(2.5f);
    // The fill now grows upwards: 2.5 of 10 gives 0.25 on y, while x returns to the full width.
    EXPECT_FLOAT_EQ(fill.anchorMax.y, 0.25f);
    EXPECT_FLOAT_EQ(fill.anchorMax.x, 1.0f);
    // Neither the repeated value nor the change of range may add an entry.
    EXPECT_EQ(changes, (std::vector<float>{0.4f, 1.0f, 2.5f}));
}

TEST_F(Layout, SafeAreaDefaultsToTheWholeScreen) {
    EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, 1000, 2000}));
    Screen::setSafeArea({0, 50, 1000, 1900});
    EXPECT_EQ(Screen::safeArea(), (Rect{0, 50, 1000, 1900}));
    // One side of zero is enough to refuse the size. The previous size stays in force and a
    // warning is logged.
    Screen::setSize(0, 10);
    EXPECT_EQ(Screen::width(), 1000);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Screen size 0x10 ignored: both sides must be positive."));
}

} // namespace
