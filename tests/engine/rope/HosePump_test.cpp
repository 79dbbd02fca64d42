/*
 * Checks that the pump's offset advances by speed times elapsed time while its update switch is
 * on, holds its value while off, and wraps at 1.
 */
#include "engine/core/GameObject.h"
#include "engine/rope/HosePump.h"
#include "support/TestWorld.h"

using namespace engine;

namespace {

class HosePumpTest : public plumo::test::TestWorld {
protected:
    HosePump& pump = GameObject::create("hose").addComponent<HosePump>();
};

TEST_F(HosePumpTest, TheFlowMovesOnlyWhileTheUpdateSwitchIsOnAndWraps) {
    EXPECT_FALSE(pump.updateEnabled());
    runFrames(30);
    EXPECT_EQ(pump.flowOffset(), 0.0f);

    pump.speed = 0.6f;
    pump.setUpdate(true);
    runFrames(60); // one second: 0.6
    // Sixty float steps gather rounding error, hence a tolerance instead of equality.
    EXPECT_NEAR(pump.flowOffset(), 0.6f, 1e-3f);

    pump.setUpdate(false);
    runFrames(30);
    EXPECT_NEAR(pump.flowOffset(), 0.6f, 1e-3f);

    pump.setUpdate(true);
    runFrames(60); // 1.2 wraps to 0.2
    EXPECT_NEAR(pump.flowOffset(), 0.2f, 1e-3f);
}

} // namespace
