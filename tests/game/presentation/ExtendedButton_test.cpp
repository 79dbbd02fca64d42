#include "game/presentation/ExtendedButton.h"
#include "game/tools/GroomingWorld.h"

#include <gtest/gtest.h>

namespace {

/// The grooming area at its first step, with the two chair-rotation buttons side by side at the bottom of
/// the screen (left one at x 200..300, right one at x 300..400).
class ExtendedButtonTest : public GroomingWorld {
protected:
    void SetUp() override {
        GroomingWorld::SetUp();
        level().SetupGroomingSteps(0);
        for (const bool right : {false, true}) {
            engine::GameObject& object =
                engine::GameObject::create(right ? "RotateRight" : "RotateLeft",
                                           &engine::findObjectOfType<engine::Canvas>()->transform());
            auto& rect = object.addComponent<engine::UIRect>();
            rect.anchorMin = rect.anchorMax = rect.pivot = {0.0f, 0.0f};
            rect.anchoredPosition = {right ? 300.0f : 200.0f, 0.0f};
            rect.sizeDelta = {100.0f, 100.0f};
            object.addComponent<engine::Image>();
            object.addComponent<engine::Button>();
            object.addComponent<ExtendedButton>().isRightButton = right;
        }
        runFrames(1);
    }

    float chairYaw() const { return level().currentGroomingChairTr->localEulerAngles().y; }

    static constexpr glm::vec2 kLeft{250.0f, 50.0f};
    static constexpr glm::vec2 kRight{350.0f, 50.0f};
};

TEST_F(ExtendedButtonTest, HoldingAButtonTurnsTheChairEveryFrame) {
    ASSERT_NEAR(chairYaw(), 130.0f, 1e-3f);
    struct Case {
        glm::vec2 button;
        float yaw; // after holding for 10 frames
    };
    const Case cases[] = {{kRight, 150.0f}, {kLeft, 130.0f}, {kLeft, 110.0f}};
    for (const Case& c : cases) {
        press(c.button);
        runFrames(9);
        release();
        runFrames(3); // released: no more turning
        EXPECT_NEAR(chairYaw(), c.yaw, 1e-3f);
    }
}

TEST_F(ExtendedButtonTest, NothingTurnsUnlessTheGameRuns) {
    GameManager::instance()->GameFinished();
    press(kRight);
    runFrames(9);
    release();
    EXPECT_NEAR(chairYaw(), 130.0f, 1e-3f);
}

} // namespace
