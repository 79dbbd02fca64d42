/*
 * Drives the interface's pointer handling from queued input to button events. A test lays out
 * images and buttons, feeds Input, and runs frames so that the EventSystem can find the topmost
 * element and notify its button. The buttons append to one shared list, which makes the order of
 * events part of each check. Other tests skip the input and ask the static raycast directly which
 * element lies under a point.
 */
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "support/TestWorld.h"

#include <string>
#include <vector>

using namespace engine;

namespace {

/// A 1000 × 1000 screen, an event system and a canvas at one pixel per unit; presses are recorded as
/// "button:event".
class Events : public plumo::test::TestWorld {
protected:
    Events() {
        Screen::setSize(1000, 1000);
        GameObject::create("events").addComponent<EventSystem>();
        canvas = &makeCanvas("canvas", 0);
    }
    // The screen size is shared by the whole process, so it is put back for the tests that follow.
    ~Events() override { Screen::reset(); }

    Canvas& makeCanvas(const std::string& name, int order) {
        auto& c = GameObject::create(name).addComponent<Canvas>();
        c.referenceResolution = {1000.0f, 1000.0f};
        c.sortingOrder = order;
        return c;
    }

    /// An image covering [x, x + size] × [y, y + size].
    Image& image(const std::string& name, Transform& parent, float x, float y, float size = 100.0f) {
        auto& go = GameObject::create(name, &parent);
        auto& rect = go.addComponent<UIRect>();
        // With anchors and pivot all at the parent's lower left corner, the position is the
        // element's own lower left corner and sizeDelta is its full size.
        rect.anchorMin = rect.anchorMax = rect.pivot = {0.0f, 0.0f};
        rect.anchoredPosition = {x, y};
        rect.sizeDelta = {size, size};
        return go.addComponent<Image>();
    }

    Button& button(const std::string& name, Transform& parent, float x, float y) {
        // The button sits on the same object as the image, which gives it an area that the pointer
        // can hit.
        auto& b = image(name, parent, x, y).gameObject().addComponent<Button>();
        // The name is captured by value because the handlers run long after the reference passed
        // in has ended.
        b.onPointerDown.subscribe([this, name] { presses.push_back(name + ":down"); });
        b.onPointerUp.subscribe([this, name] { presses.push_back(name + ":up"); });
        b.onClick.subscribe([this, name] { presses.push_back(name + ":click"); });
        return b;
    }

    void tap(glm::vec2 p) { press(p, p); }
    void press(glm::vec2 down, glm::vec2 up) {
        Input::pointerDown(down);
        // A frame after each step lets the event system handle press, move and release separately,
        // as it would with a slow finger.
        runFrames(1);
        Input::pointerMove(up);
        runFrames(1);
        Input::pointerUp(up);
        runFrames(1);
    }

    Transform& root() { return canvas->transform(); }

    Canvas* canvas = nullptr;
    std::vector<std::string> presses;
};

TEST_F(Events, TopmostElementWins) {
    // On screen the squares span 0 to 200 for early, 50 to 150 for earlyChild, 100 to 300 for late
    // and 100 to 150 for lateChild, on both axes. The point (120, 120) lies in all four, and (170,
    // 170) only in early and late.
    Image& early = image("early", root(), 0, 0, 200);
    Image& earlyChild = image("earlyChild", early.transform(), 50, 50);
    Image& late = image("late", root(), 100, 100, 200);
    Image& lateChild = image("lateChild", late.transform(), 0, 0, 50);

    EXPECT_EQ(EventSystem::raycast({20, 20}), &early);
    EXPECT_EQ(EventSystem::raycast({60, 60}), &earlyChild);
    EXPECT_EQ(EventSystem::raycast({120, 120}), &lateChild); // the later sibling covers the earlier one
    EXPECT_EQ(EventSystem::raycast({170, 170}), &late);
    EXPECT_EQ(EventSystem::raycast({500, 500}), nullptr);

    // A canvas with a higher sorting order is on top, whenever it was made.
    Canvas& overlay = makeCanvas("overlay", 5);
    Image& cover = image("cover", overlay.transform(), 0, 0, 150);
    EXPECT_EQ(EventSystem::raycast({120, 120}), &cover);
    // A negative order puts the overlay below the first canvas, whose order is 0. The next raycast
    // must see the change without a frame in between.
    overlay.sortingOrder = -1;
    EXPECT_EQ(EventSystem::raycast({120, 120}), &lateChild);
}

TEST_F(Events, IgnoredElementsLetThePointerThrough) {
    // Both images cover the same square, so whatever takes the upper one out of the search reveals
    // the lower one.
    Image& below = image("below", root(), 0, 0);
    Image& above = image("above", root(), 0, 0);

    above.raycastTarget = false;
    EXPECT_EQ(EventSystem::raycast({50, 50}), &below);
    above.raycastTarget = true;
    above.setEnabled(false);
    EXPECT_EQ(EventSystem::raycast({50, 50}), &below);
    above.setEnabled(true);
    above.gameObject().setActive(false);
    EXPECT_EQ(EventSystem::raycast({50, 50}), &below);
    // Deactivating the canvas object takes its whole tree out of the search, although the lower
    // image itself is still active.
    root().gameObject().setActive(false);
    EXPECT_EQ(EventSystem::raycast({50, 50}), nullptr);
}

TEST_F(Events, ClickNeedsDownAndUpOnTheSameButton) {
    button("a", root(), 0, 0);
    button("b", root(), 200, 0);

    tap({50, 50});
    // The release is reported before the click, and listeners may rely on that order.
    EXPECT_EQ(presses, (std::vector<std::string>{"a:down", "a:up", "a:click"}));
    presses.clear();

    press({50, 50}, {250, 50}); // released over b: a gets its release, nobody a click
    EXPECT_EQ(presses, (std::vector<std::string>{"a:down", "a:up"}));
    presses.clear();

    press({500, 500}, {50, 50}); // pressed on nothing
    EXPECT_TRUE(presses.empty());

    // Both calls come before the frame, so the event system must not look only at the final state
    // of the pointer, which is already up again.
    Input::pointerDown({250, 50}); // down and up within one frame
    Input::pointerUp({250, 50});
    runFrames(1);
    EXPECT_EQ(presses, (std::vector<std::string>{"b:down", "b:up", "b:click"}));
}

TEST_F(Events, OnlyTheTopmostElementsButtonGetsThePress) {
    Button& covered = button("covered", root(), 0, 0);
    // The cover is a sibling with no button of its own, so it swallows the press. The label
    // further down is a child of its button, so a press on it can be handed up to the parent.
    image("cover", root(), 0, 0, 50);
    Button& labelled = button("labelled", root(), 200, 0);
    auto& label = GameObject::create("label", &labelled.transform()).addComponent<Text>();
    label.text = "OK";

    tap({25, 25});  // the cover lies over the button
    tap({75, 75});  // the uncovered corner of the same button
    tap({250, 50}); // the label passes the press to its button
    // The first tap leaves no entry, so the six entries come from the second and third taps.
    EXPECT_EQ(presses, (std::vector<std::string>{"covered:down", "covered:up", "covered:click",
                                                 "labelled:down", "labelled:up", "labelled:click"}));
    presses.clear();

    // A button can refuse presses in two ways, by not being interactable or by being disabled, and
    // each is tried on a spot that worked before.
    covered.interactable = false;
    tap({75, 75});
    labelled.setEnabled(false);
    tap({250, 50});
    EXPECT_TRUE(presses.empty());
}

TEST_F(Events, ButtonHiddenWhileHeldGetsNoRelease) {
    Button& b = button("b", root(), 0, 0);
    Input::pointerDown({50, 50});
    runFrames(1);
    // The pointer is released over the same spot, but the button is no longer active, so it gets
    // neither the release nor a click.
    b.gameObject().setActive(false);
    Input::pointerUp({50, 50});
    runFrames(1);
    EXPECT_EQ(presses, (std::vector<std::string>{"b:down"}));
}

TEST_F(Events, AnswersWhetherThePointerIsOverTheInterface) {
    Image& panel = image("panel", root(), 0, 0);
    Input::pointerMove({50, 50});
    runFrames(1);
    EXPECT_TRUE(Input::isPointerOverUI());
    EXPECT_TRUE(EventSystem::isPointerOverGameObject());

    // No frame runs before the next question, so the answer has to be worked out when asked and
    // not remembered from the last frame.
    panel.raycastTarget = false;
    EXPECT_FALSE(Input::isPointerOverUI());
    panel.raycastTarget = true;

    Input::pointerMove({500, 500});
    runFrames(1);
    EXPECT_FALSE(Input::isPointerOverUI());

    // The pointer returns to the panel first. Otherwise the two checks below would be false for
    // lack of an element under it.
    Input::pointerMove({50, 50});
    runFrames(1);
    EventSystem::current()->setEnabled(false); // without an event system nothing is over the interface
    EXPECT_FALSE(Input::isPointerOverUI());
    EXPECT_FALSE(EventSystem::isPointerOverGameObject());
}

} // namespace
