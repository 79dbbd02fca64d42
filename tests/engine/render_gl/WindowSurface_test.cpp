/*
 * Opens a real window, pushes synthetic SDL events into the queue and checks that they come out as
 * engine input, a focus callback and a quit request. The render system has to start before the
 * frames run, because those frames pump the events.
 */
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/gl/RenderSystem.h"
#include "support/TestWorld.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace engine;

namespace {

// Shared by the whole file, so SetUp empties it before a test runs.
std::vector<bool> focusChanges;

class FocusListener : public Component {
public:
    void onApplicationFocus(bool focused) override { focusChanges.push_back(focused); }
};

void push(SDL_Event event) {
    // SDL copies the event into its queue, so a local may be passed.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

class WindowSurfaceTest : public plumo::test::TestWorld {
protected:
    void SetUp() override {
        if (!RenderSystem::hasDisplay()) {
            GTEST_SKIP() << "no display";
        }
        focusChanges.clear();
    }
    // Runs after a skip and after the test's own stop too, so stopping must be harmless when
    // nothing is running.
    void TearDown() override { RenderSystem::stop(); }
};

TEST_F(WindowSurfaceTest, OpensRendersFeedsThePointerAndClosesOnAQuitEvent) {
    const RenderStartResult started = RenderSystem::start({.headless = false, .width = 90, .height = 160});
    ASSERT_TRUE(started.ok()) << started.error;
    GameObject::create("listener").addComponent<FocusListener>();
    runFrames(2);
    EXPECT_EQ(RenderSystem::captureFrame().width, RenderSystem::screenSize().x);
    const glm::ivec2 size = RenderSystem::screenSize();

    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 10;
    press.button.y = 30;
    push(press);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(focus);
    runFrames(2); // events pumped in one frame's Input phase are applied by the next frame's input update
    EXPECT_TRUE(Input::getMouseButton(0));
    // Window units become surface pixels and y turns from top-down to bottom-up. On a 180 by 320
    // surface the scale is 2, and the press at (10, 30) is read as (20, 260).
    const float scale = float(size.x) / 90.0f;
    EXPECT_EQ(Input::mousePosition(), glm::vec2(10.0f * scale, float(size.y) - 30.0f * scale));
    ASSERT_FALSE(focusChanges.empty()); // the window may also report gaining focus when it opened
    EXPECT_FALSE(focusChanges.back());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    runFrames(1);
    EXPECT_TRUE(app().quitRequested());
    RenderSystem::stop();
    EXPECT_FALSE(RenderSystem::isRunning());
}

} // namespace
