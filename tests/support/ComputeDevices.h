#pragma once

#include "engine/gpu/ComputeDevices.h"
#include "engine/render/gl/HeadlessSurface.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace plumo::test {

/// Opens a headless GL context with OpenGL 4.3 for the GL compute device; null (with the reason in `why`)
/// where there is none.
std::unique_ptr<engine::HeadlessSurface> openComputeContext(std::string& why);

/// A test run once per compute device: the CPU device, and the GL device where a headless context has
/// OpenGL 4.3 (skipped elsewhere). The device is chosen for the whole test; the context stays current.
class OnEachDevice : public ::testing::TestWithParam<engine::ComputeDeviceChoice> {
protected:
    void SetUp() override;
    void TearDown() override;
    bool onGl() const { return GetParam() == engine::ComputeDeviceChoice::Gl; }

private:
    std::unique_ptr<engine::HeadlessSurface> surface_;
};

/// "cpu" / "gl" for test names.
std::string deviceName(const ::testing::TestParamInfo<engine::ComputeDeviceChoice>& info);

/// Instantiates the OnEachDevice-derived suite `suite` for both devices.
#define PLUMO_ON_EACH_DEVICE(suite)                                                                          \
    INSTANTIATE_TEST_SUITE_P(                                                                                \
        Devices, suite,                                                                                      \
        ::testing::Values(engine::ComputeDeviceChoice::Cpu, engine::ComputeDeviceChoice::Gl),                \
        ::plumo::test::deviceName)

} // namespace plumo::test
