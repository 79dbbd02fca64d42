/*
 * Feeds pointer events into Input between frames and checks what a component sees when it polls
 * during its update. The probe stores one record per update, so a record's index is the number of
 * frames run before it. The last test swaps in a query that decides whether the pointer is over
 * the UI.
 */
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "support/TestWorld.h"

using namespace engine;

namespace {

/// Records what the pointer looked like during each update.
class PointerProbe : public Component {
public:
    struct Frame {
        bool down, held, up;
        glm::vec2 position;
    };
    void update() override {
        frames.push_back({Input::getMouseButtonDown(0), Input::getMouseButton(0), Input::getMouseButtonUp(0),
                          Input::mousePosition()});
    }
    std::vector<Frame> frames;
};

class InputTest : public plumo::test::TestWorld {
protected:
    PointerProbe& probe = GameObject::create("probe").addComponent<PointerProbe>();
};

TEST_F(InputTest, InjectedEventsShowInTheNextUpdate) {
    // Runs one frame without events, so the press below shows in record 1.
    runFrames(1);
    Input::pointerDown({10.0f, 20.0f});
    runFrames(1);
    Input::pointerMove({30.0f, 40.0f});
    runFrames(1);
    Input::pointerUp({35.0f, 45.0f});
    runFrames(2);
    // Stops here on a wrong count, since the indexing below would run past the end. The five
    // records come from 1 + 1 + 1 + 2 frames.
    ASSERT_EQ(probe.frames.size(), 5u);
    const auto& f = probe.frames;
    EXPECT_TRUE(f[1].down && f[1].held && !f[1].up);
    EXPECT_EQ(f[1].position, glm::vec2(10.0f, 20.0f));
    EXPECT_TRUE(!f[2].down && f[2].held && !f[2].up);
    EXPECT_EQ(f[2].position, glm::vec2(30.0f, 40.0f));
    EXPECT_TRUE(!f[3].down && !f[3].held && f[3].up);
    // Down and up each last one frame, while the position stays where the release left it.
    EXPECT_TRUE(!f[4].down && !f[4].held && !f[4].up);
    EXPECT_EQ(f[4].position, glm::vec2(35.0f, 45.0f));
}

TEST_F(InputTest, PressAndReleaseInOneFrameBothShow) {
    Input::pointerDown({1.0f, 1.0f});
    Input::pointerUp({1.0f, 1.0f});
    Input::pointerUp({1.0f, 1.0f}); // a stray release changes nothing
    runFrames(1);
    ASSERT_EQ(probe.frames.size(), 1u);
    // Both edges are kept for the frame although the button is already released, so a quick tap
    // isn't lost to code that polls.
    EXPECT_TRUE(probe.frames[0].down);
    EXPECT_TRUE(probe.frames[0].up);
    EXPECT_FALSE(probe.frames[0].held);
    EXPECT_FALSE(Input::getMouseButtonDown(1)); // only the primary pointer exists
}

TEST_F(InputTest, PointerOverUIAsksTheInstalledQuery) {
    EXPECT_FALSE(Input::isPointerOverUI());
    Input::setPointerOverUIQuery([](glm::vec2 p) { return p.x < 100.0f; });
    Input::pointerMove({50.0f, 0.0f});
    runFrames(1);
    EXPECT_TRUE(Input::isPointerOverUI());
    Input::pointerMove({150.0f, 0.0f});
    runFrames(1);
    EXPECT_FALSE(Input::isPointerOverUI());
    // Takes the query out again, because it was handed to Input and not to this fixture.
    Input::setPointerOverUIQuery(nullptr);
}

} // namespace
