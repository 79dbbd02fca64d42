/*
 * Draws a canvas over a large green quad, captures the frame and compares pixels and draw counts.
 * The canvas uses a constant pixel size, so element corners and sizes can be compared directly
 * with frame pixels, counted from the bottom left. Both tests build their elements through one
 * helper that ties them to the canvas's lower-left corner.
 */
#include "RenderScene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"

using namespace engine;

namespace {

class UiRenderingTest : public plumo::test::RenderScene {
protected:
    /// An element of `size` pixels with its lower-left corner at `corner`, under the canvas.
    GameObject& addElement(GameObject& canvas, glm::vec2 corner, glm::vec2 size) {
        GameObject& element = GameObject::create("element", &canvas.transform());
        auto& rect = element.addComponent<UIRect>();
        // With both anchors and the pivot at zero, anchoredPosition places the lower-left corner
        // relative to the parent's, and sizeDelta is the whole size instead of an addition to a
        // stretched one.
        rect.anchorMin = rect.anchorMax = rect.pivot = glm::vec2(0.0f);
        rect.anchoredPosition = corner;
        rect.sizeDelta = size;
        return element;
    }
};

TEST_F(UiRenderingTest, ImagesAndTextAppearInTheirRectanglesOverTheScene) {
    addCamera();
    addMesh(quad(6.0f), material("Unlit", {0.0f, 0.5f, 0.0f, 1.0f})); // the scene behind the UI
    GameObject& canvas = GameObject::create("canvas");
    canvas.addComponent<Canvas>().scaleMode = CanvasScaleMode::ConstantPixelSize;
    addElement(canvas, {8, 8}, {16, 12}).addComponent<Image>().color = {0.0f, 0.0f, 1.0f, 1.0f};
    auto& text = addElement(canvas, {30, 36}, {30, 22}).addComponent<Text>();
    text.text = "Hi";
    text.fontSize = 20.0f;
    text.color = {1.0f, 1.0f, 1.0f, 1.0f};

    const FrameCapture frame = render();
    expectPixel(frame, 8, 8, {0, 0, 255});
    // The far edges are exclusive: 8 + 16 = 24 and 8 + 12 = 20, so (23, 19) is the last blue
    // pixel.
    expectPixel(frame, 23, 19, {0, 0, 255});
    expectPixel(frame, 24, 20, {0, 128, 0});
    expectPixel(frame, 7, 8, {0, 128, 0});

    int inside = 0, outside = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Red alone picks out the text, as neither the green quad nor the blue image has any.
            const bool white = frame.screenPixel(x, y).r > 128;
            const bool inRect = x >= 30 && x < 60 && y >= 36 && y < 58;
            (inRect ? inside : outside) += white ? 1 : 0;
        }
    }
    // The exact glyph pixels depend on the font, so a minimum count is enough here.
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

TEST_F(UiRenderingTest, AFadedOutOverlayIsNotDrawnAndAFadingOneBlends) {
    addCamera();
    addMesh(quad(6.0f), material("Unlit", {0.0f, 0.5f, 0.0f, 1.0f}));
    GameObject& canvas = GameObject::create("canvas");
    canvas.addComponent<Canvas>().scaleMode = CanvasScaleMode::ConstantPixelSize;
    auto& overlay = addElement(canvas, {0, 0}, {kSize, kSize}).addComponent<Image>();
    overlay.color = {1.0f, 1.0f, 1.0f, 0.0f};

    RenderSystem::resetStats();
    expectPixel(render(), 32, 32, {0, 128, 0});
    EXPECT_EQ(RenderSystem::stats().drawCalls, 1u); // the scene's quad only

    overlay.color.a = 0.5f;
    RenderSystem::resetStats();
    // Half white over (0, 0.5, 0) gives 0.5 in red and blue and 0.5 + 0.25 = 0.75 in green, which
    // is 191 of 255.
    expectPixel(render(), 32, 32, {128, 191, 128}, 2);
    EXPECT_EQ(RenderSystem::stats().drawCalls, 2u);
}

} // namespace
