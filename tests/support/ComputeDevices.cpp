/*
 * Ties a GL context and the global compute device choice to the life of each test: SetUp opens the
 * context before choosing the device, and TearDown undoes both in reverse order.
 */
#include "support/ComputeDevices.h"

#include <epoxy/gl.h>

namespace plumo::test {

std::unique_ptr<engine::HeadlessSurface> openComputeContext(std::string& why) {
    auto surface = engine::HeadlessSurface::open({16, 16}, why);
    // epoxy reports versions as ten times major plus minor, so 43 means 4.3.
    if (surface && epoxy_gl_version() < 43) {
        why = "the headless context has no OpenGL 4.3";
        surface.reset();
    }
    return surface;
}

void OnEachDevice::SetUp() {
    if (onGl()) {
        std::string why;
        surface_ = openComputeContext(why);
        if (!surface_) {
            GTEST_SKIP() << "No GL compute device: " << why;
        }
    }
    engine::ComputeDevices::choose(GetParam());
    // Resolved (and logged) before the test body.
    ASSERT_EQ(engine::ComputeDevices::activeName(), engine::ComputeDevices::name(GetParam()))
        << engine::ComputeDevices::reason();
}

void OnEachDevice::TearDown() {
    engine::ComputeDevices::clearChoice();
    // Does nothing on the CPU device, where no surface was opened.
    surface_.reset();
}

std::string deviceName(const ::testing::TestParamInfo<engine::ComputeDeviceChoice>& info) {
    return std::string(engine::ComputeDevices::name(info.param));
}

} // namespace plumo::test
