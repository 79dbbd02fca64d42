#pragma once

#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "engine/core/Log.h"
#include "engine/gpu/ComputeBuffer.h"
#include "engine/gpu/ComputeDevices.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/render/gl/HeadlessSurface.h"
#include "engine/resources/Resources.h"
#include "support/ComputeDevices.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What the GL kernels' tests share: a run on both devices compared word by word, and a fixture with a
// headless GL 4.3 context and the fur's compute shaders registered.
namespace plumo::test {

/// The words of every buffer a run wrote.
using Written = std::vector<std::vector<float>>;

/// Runs `dispatch` (which makes its inputs, dispatches and returns the buffers it checks) on the CPU device
/// and on the GL device and expects the same words within `tolerance` (relative above 1), and no error from
/// the GL run (a source that does not build would run on the CPU device, with an error).
inline void expectSameOnBothDevices(const std::string& what, float tolerance,
                                    const std::function<Written()>& dispatch) {
    using engine::ComputeDeviceChoice;
    using engine::ComputeDevices;
    ComputeDevices::choose(ComputeDeviceChoice::Cpu);
    const Written reference = dispatch();
    ComputeDevices::choose(ComputeDeviceChoice::Gl);
    ASSERT_EQ(ComputeDevices::activeName(), "gl");
    engine::LogCapture log;
    const Written gl = dispatch();
    for (const auto& entry : log.entries()) {
        EXPECT_NE(entry.level, engine::LogLevel::Error) << what << ": " << entry.text;
    }
    ComputeDevices::clearChoice();
    ASSERT_EQ(reference.size(), gl.size());
    for (std::size_t b = 0; b < reference.size(); ++b) {
        ASSERT_EQ(reference[b].size(), gl[b].size()) << what << " buffer " << b;
        float worst = 0.0f;
        std::size_t worstAt = 0;
        for (std::size_t w = 0; w < reference[b].size(); ++w) {
            const float error =
                std::abs(reference[b][w] - gl[b][w]) / std::max(1.0f, std::abs(reference[b][w]));
            if (!(error <= worst)) {
                worst = error;
                worstAt = w;
            }
        }
        EXPECT_LE(worst, tolerance) << what << " buffer " << b << " word " << worstAt << ": cpu "
                                    << reference[b][worstAt] << ", gl " << gl[b][worstAt];
    }
}

/// A structured buffer holding `records`.
template <class T>
engine::ComputeBuffer bufferOf(const std::vector<T>& records) {
    engine::ComputeBuffer buffer(records.size(), sizeof(T));
    buffer.setData(records);
    return buffer;
}

/// A headless GL 4.3 context (skipped without one) and the fur's compute shaders.
class GlKernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        surface_ = openComputeContext(why);
        if (!surface_) {
            GTEST_SKIP() << why;
        }
        PlumoGroomingTool::registerComputeShaders();
    }
    void TearDown() override { engine::ComputeDevices::clearChoice(); }

    /// A private copy of the compute shader resource `name`.
    static std::shared_ptr<engine::ComputeShader> shader(std::string_view name) {
        return engine::Resources::load<engine::ComputeShader>(std::string(name))->instantiate();
    }

    std::unique_ptr<engine::HeadlessSurface> surface_;
};

} // namespace plumo::test
