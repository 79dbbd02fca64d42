/*
 * Runs three small compute kernels through `ComputeShader` and checks their buffers against values
 * worked out on the host. Every kernel exists twice, as a C++ class and as GLSL text, and both
 * forms must compute the same result, because the `DeviceKernels` tests hold each device to the
 * same expectations. The later fixtures open a GL context first and then pick a device by hand, to
 * check device selection, the fallback for a source that does not build, the copy to the renderer
 * and asynchronous readback. The chosen device is program-wide state, so these tests clear it when
 * they end.
 */
#include "engine/core/Log.h"
#include "engine/gpu/AsyncReadback.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/gpu/GlComputeDevice.h"
#include "engine/gpu/KernelBindings.h"
#include "engine/gpu/ShaderProperty.h"
#include "engine/render/gl/GpuBufferCache.h"
#include "support/ComputeDevices.h"
#include "support/TestWorld.h"

#include <cstdlib>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

using namespace engine;

namespace {

// The strings are also the names of the uniforms and buffer blocks in the GLSL sources below, so a
// rename has to be made in both places.
const int COUNT = ShaderProperty::id("count");
const int SCALE = ShaderProperty::id("scale");
const int SHIFT = ShaderProperty::id("shift");
const int BASIS = ShaderProperty::id("basis");
const int VALUES = ShaderProperty::id("values");
const int RESULTS = ShaderProperty::id("results");
const int EVENS = ShaderProperty::id("evens");
const int ARGUMENTS = ShaderProperty::id("arguments");

/// output[i] = basis · (values[i], 1, 0, 0) · scale + shift.x, or its cube with keyword "CUBE".
class TransformKernel : public ComputeKernel {
public:
    // With groups of 64, two groups give 128 invocations for the 100 elements used below, which is
    // why `execute` has to check its index.
    TransformKernel() : ComputeKernel("Transform", {64, 1, 1}) {}
    void bind(KernelBindings& b) override {
        // A negative count turns into a huge unsigned value here, as `uint(count)` does in the
        // GLSL; the buffer sizes then remain as the limit.
        count_ = static_cast<unsigned>(b.getInt(COUNT));
        scale_ = b.getFloat(SCALE);
        shift_ = b.getVector(SHIFT);
        basis_ = b.getMatrix(BASIS);
        cube_ = b.isKeywordEnabled("CUBE");
        values_ = b.buffer<const float>(VALUES);
        output_ = b.buffer<float>(RESULTS);
    }
    void execute(const KernelThread& t) const override {
        const unsigned i = t.dispatchThreadId.x;
        if (i >= count_ || i >= values_.size() || i >= output_.size()) {
            return;
        }
        // glm matrices are indexed by column, so the x of this product is `basis[0][0]` · value +
        // `basis[1][0]`; the other two columns are multiplied by 0.
        float v = (basis_ * glm::vec4(values_[i], 1.0f, 0.0f, 0.0f)).x * scale_ + shift_.x;
        output_[i] = cube_ ? v * v * v : v;
    }

private:
    unsigned count_ = 0;
    float scale_ = 0.0f;
    glm::vec4 shift_{0.0f};
    glm::mat4 basis_{0.0f};
    bool cube_ = false;
    std::span<const float> values_;
    std::span<float> output_;
};

// The block names `values` and `results` match the property names, while the arrays inside are
// called differently. The text declares no `local_size`, so it is not a complete compute shader by
// itself; the group size stands in the constructor of `TransformKernel`. The bounds checks mirror
// those of `execute` and must change together with them.
const char* TRANSFORM_SOURCE = R"(
layout(std430) readonly buffer values { float inputs[]; };
layout(std430) buffer results { float outputs[]; };
uniform int count;
uniform float scale;
uniform vec4 shift;
uniform mat4 basis;
void main() {
    const uint i = gl_GlobalInvocationID.x;
    if (i >= uint(count) || i >= uint(inputs.length()) || i >= uint(outputs.length())) {
        return;
    }
    float v = (basis * vec4(inputs[i], 1.0, 0.0, 0.0)).x * scale + shift.x;
#ifdef CUBE
    v = v * v * v;
#endif
    outputs[i] = v;
}
)";

/// Appends the even integers of "values" to "evens".
class AppendEvensKernel : public ComputeKernel {
public:
    AppendEvensKernel() : ComputeKernel("AppendEvens", {64, 1, 1}) {}
    void bind(KernelBindings& b) override {
        values_ = b.buffer<const int>(VALUES);
        // The append view carries the counter along with the elements; the GLSL form needs a
        // second block, `evens_counter`, for it.
        evens_ = b.appendBuffer<int>(EVENS);
    }
    void execute(const KernelThread& t) const override {
        if (t.dispatchThreadId.x < values_.size() && values_[t.dispatchThreadId.x] % 2 == 0) {
            evens_.append(values_[t.dispatchThreadId.x]);
        }
    }

private:
    std::span<const int> values_;
    AppendBufferView<int> evens_;
};

// `atomicAdd` returns the value before the addition, which is the slot this invocation owns.
// Adding 0xffffffff wraps around and so subtracts 1: with room for 30, the next even value gets
// slot 30, raises the counter to 31 and puts it back to 30. Without that step the counter would
// end at 50 for the 50 even values below, and not at the number stored.
const char* APPEND_EVENS_SOURCE = R"(
layout(std430) readonly buffer values { int inputs[]; };
layout(std430) buffer evens { int appended[]; };
layout(std430) buffer evens_counter { uint appendedCount; };
void main() {
    const uint i = gl_GlobalInvocationID.x;
    if (i < uint(inputs.length()) && inputs[i] % 2 == 0) {
        const uint slot = atomicAdd(appendedCount, 1u);
        if (slot < uint(appended.length())) {
            appended[slot] = inputs[i];
        } else {
            atomicAdd(appendedCount, 0xffffffffu); // full: the slot is given back
        }
    }
}
)";

/// output[i] = 1 for every invocation of the dispatch (groups of 8).
class MarkKernel : public ComputeKernel {
public:
    MarkKernel() : ComputeKernel("Mark", {8, 1, 1}) {}
    void bind(KernelBindings& b) override { output_ = b.buffer<float>(RESULTS); }
    void execute(const KernelThread& t) const override {
        if (t.dispatchThreadId.x < output_.size()) {
            output_[t.dispatchThreadId.x] = 1.0f;
        }
    }

private:
    std::span<float> output_;
};

const char* MARK_SOURCE = R"(
layout(std430) writeonly buffer results { float outputs[]; };
void main() {
    if (gl_GlobalInvocationID.x < uint(outputs.length())) {
        outputs[gl_GlobalInvocationID.x] = 1.0;
    }
}
)";

// The enumerators serve as kernel indices and must keep the order of the classes given to
// `ComputeProgram::of` in `makeShader`.
enum Kernel { TRANSFORM, APPEND_EVENS, MARK };

// The first string of each source entry has to equal the name the kernel passes to
// `ComputeKernel`. A test can hand in another Transform source while the C++ kernel stays the
// same.
std::shared_ptr<ComputeShader> makeShader(std::string transformSource = TRANSFORM_SOURCE) {
    auto program = ComputeProgram::of<TransformKernel, AppendEvensKernel, MarkKernel>("DeviceTest");
    program.sources = {{"Transform", std::move(transformSource)},
                       {"AppendEvens", APPEND_EVENS_SOURCE},
                       {"Mark", MARK_SOURCE}};
    return ComputeShader::create(std::move(program));
}

std::vector<int> iota(int count) {
    std::vector<int> values(static_cast<std::size_t>(count));
    std::iota(values.begin(), values.end(), 0);
    return values;
}

class DeviceKernels : public plumo::test::OnEachDevice {};

TEST_P(DeviceKernels, SetsValuesAndKeywordsAndKeepsHostAndDeviceWritesInOrder) {
    auto shader = makeShader();
    std::vector<float> input(100);
    std::iota(input.begin(), input.end(), 0.0f);
    ComputeBuffer values(input.size(), sizeof(float));
    values.setData(input);
    ComputeBuffer output(input.size(), sizeof(float));
    shader->setBuffer(TRANSFORM, VALUES, values);
    shader->setBuffer(TRANSFORM, RESULTS, output);
    shader->setInt(COUNT, 90); // the last ten stay 0
    shader->setFloat(SCALE, 0.5f);
    // The 7s must not show up in the result, since the kernel adds shift.x alone.
    shader->setVector(SHIFT, {1.0f, 7.0f, 7.0f, 7.0f});
    glm::mat4 basis(0.0f);
    basis[0][0] = 2.0f; // x = 2 · value + 3 · 1
    basis[1][0] = 3.0f;
    shader->setMatrix(BASIS, basis);
    // For i = 10 this gives (20 + 3) · 0.5 + 1 = 12.5. It takes the input value as `i`, which
    // holds as long as values[i] equals i.
    const auto expected = [&](int i, bool cube) {
        const float v = (2.0f * static_cast<float>(i) + 3.0f) * 0.5f + 1.0f;
        return i >= 90 ? 0.0f : cube ? v * v * v : v;
    };

    // The version is taken before the dispatch, so that the check below sees the change made by
    // the kernel's write.
    const std::uint64_t version = output.contentVersion();
    shader->dispatch(TRANSFORM, 2, 1, 1);
    EXPECT_GT(output.contentVersion(), version);
    const std::uint64_t inputVersion = values.contentVersion();
    auto result = output.getData<float>();
    for (int i = 0; i < 100; ++i) {
        ASSERT_FLOAT_EQ(result[static_cast<std::size_t>(i)], expected(i, false)) << i;
    }
    EXPECT_EQ(values.contentVersion(), inputVersion); // read only

    // A host write of part of a buffer keeps the rest the device wrote; the next dispatch sees it.
    values.setData(std::vector<float>{50.0f}, 0, 3, 1);
    shader->enableKeyword("CUBE");
    shader->dispatch(TRANSFORM, 2, 1, 1);
    // This overwrites the host's copy with the buffer's contents: element 3 is the new 50, and its
    // neighbour 4 must have survived the partial write.
    values.getData(input);
    EXPECT_EQ(input[3], 50.0f);
    EXPECT_EQ(input[4], 4.0f);
    result = output.getData<float>();
    // Element 3 now holds 50, so the expected value is that of index 50: (100 + 3) · 0.5 + 1 =
    // 52.5, cubed.
    EXPECT_FLOAT_EQ(result[3], expected(50, true));
    EXPECT_FLOAT_EQ(result[89], expected(89, true));
    EXPECT_EQ(result[95], 0.0f);
}

TEST_P(DeviceKernels, AppendsCountsAndDispatchesFromArgumentsInBuffers) {
    LogCapture log;
    auto shader = makeShader();
    ComputeBuffer values(100, sizeof(int));
    values.setData(iota(100));
    ComputeBuffer evens(30, sizeof(int), ComputeBufferType::Append); // room for 30 of the 50
    evens.setCounterValue(0);
    shader->setBuffer(APPEND_EVENS, VALUES, values);
    shader->setBuffer(APPEND_EVENS, EVENS, evens);
    shader->dispatch(APPEND_EVENS, 2, 1, 1);
    EXPECT_EQ(evens.counterValue(), 30u);
    auto appended = evens.getData<int>();
    // Invocations may append in any order, and which 30 of the 50 even values find room is open as
    // well. So the test checks properties that hold for every outcome: all are even and, once
    // sorted, no two neighbours are equal.
    std::sort(appended.begin(), appended.end());
    for (int v : appended) {
        EXPECT_EQ(v % 2, 0);
    }
    EXPECT_EQ(std::adjacent_find(appended.begin(), appended.end()), appended.end());

    // The count becomes the group count of the next dispatch: 30 groups of 8 mark 240 invocations.
    ComputeBuffer arguments(3, sizeof(std::uint32_t), ComputeBufferType::IndirectArguments);
    // The x count starts at 0 and is replaced by the copied counter at offset 0. If the copy did
    // nothing, no group would run and no mark would be set.
    arguments.setData(std::vector<std::uint32_t>{0, 1, 1});
    ComputeBuffer::copyCount(evens, arguments, 0);
    ComputeBuffer marks(300, sizeof(float));
    shader->setBuffer(MARK, RESULTS, marks);
    shader->dispatchIndirect(MARK, arguments);
    const auto marked = marks.getData<float>();
    EXPECT_EQ(std::count(marked.begin(), marked.end(), 1.0f), 240);
    EXPECT_EQ(arguments.getData<std::uint32_t>(), (std::vector<std::uint32_t>{30, 1, 1}));
    // A full append buffer is an ordinary outcome and must not be logged.
    EXPECT_TRUE(log.entries().empty());
}

TEST_P(DeviceKernels, SkipsADispatchWithAMissingOrReleasedBuffer) {
    LogCapture log;
    auto shader = makeShader();
    ComputeBuffer output(10, sizeof(float));
    shader->setBuffer(TRANSFORM, RESULTS, output);
    shader->setInt(COUNT, 10);
    shader->dispatch(TRANSFORM, 1, 1, 1);
    EXPECT_TRUE(log.contains(LogLevel::Error, "ComputeShader \"DeviceTest\" kernel \"Transform\": buffer "
                                              "\"values\" is not set; dispatch skipped."));
    ComputeBuffer values(10, sizeof(float));
    // Released before it is bound, so the dispatch meets a buffer that is set but no longer
    // usable, which has its own message.
    values.release();
    shader->setBuffer(TRANSFORM, VALUES, values);
    shader->dispatch(TRANSFORM, 1, 1, 1);
    EXPECT_TRUE(log.contains(LogLevel::Error, "ComputeShader \"DeviceTest\" kernel \"Transform\": buffer "
                                              "\"values\" was released; dispatch skipped."));
    // Neither dispatch may have touched the output, which still holds its initial zeros.
    EXPECT_EQ(output.getData<float>(), std::vector<float>(10, 0.0f));
}

// The bodies of the `TEST_P` tests above run through this instantiation of their suite.
PLUMO_ON_EACH_DEVICE(DeviceKernels);

class GlDevice : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        surface_ = plumo::test::openComputeContext(why);
        if (!surface_) {
            // A skip in `SetUp` keeps the test body from running, so the tests can rely on an open
            // context.
            GTEST_SKIP() << why;
        }
    }
    void TearDown() override { ComputeDevices::clearChoice(); }

    // Destroyed with the fixture, after `TearDown`, so the context still exists while the device
    // choice is cleared.
    std::unique_ptr<HeadlessSurface> surface_;
};

TEST_F(GlDevice, AutoTakesTheCpuDeviceOnASoftwareRendererAndGlWhenAskedFor) {
    LogCapture log;
    ComputeDevices::choose(ComputeDeviceChoice::Auto);
    const std::string renderer = ComputeDevices::reason();
    if (renderer.find("llvmpipe") == std::string::npos) {
        GTEST_SKIP() << "not Mesa's software renderer: " << renderer;
    }
    EXPECT_EQ(ComputeDevices::activeName(), "cpu");
    EXPECT_TRUE(renderer.starts_with("auto: OpenGL 4.")) << renderer;
    EXPECT_TRUE(renderer.ends_with("is a software renderer")) << renderer;
    ComputeDevices::choose(ComputeDeviceChoice::Gl);
    EXPECT_EQ(ComputeDevices::activeName(), "gl");
    ComputeDevices::choose(ComputeDeviceChoice::Cpu);
    EXPECT_EQ(ComputeDevices::activeName(), "cpu");
    EXPECT_TRUE(log.contains(LogLevel::Info, "Compute device: cpu (--compute asks for cpu)."));
    bool loggedGl = false;
    for (const auto& entry : log.entries()) {
        // The text after "OpenGL 4." depends on the driver, so the entry is matched by its
        // beginning.
        loggedGl |= entry.text.starts_with("Compute device: gl (--compute asks for gl; OpenGL 4.");
    }
    EXPECT_TRUE(loggedGl);
}

TEST_F(GlDevice, TheEnvironmentVariableChoosesUntilAnOptionDoes) {
    LogCapture log;
    ::setenv("PLUMO_COMPUTE", "gl", 1);
    // No option has been given yet, so the variable decides. An unknown value falls back to Auto
    // with an error, and after `choose` the variable no longer counts, even when it is set again.
    EXPECT_EQ(ComputeDevices::choice(), ComputeDeviceChoice::Gl);
    EXPECT_EQ(ComputeDevices::activeName(), "gl");
    ::setenv("PLUMO_COMPUTE", "fast", 1);
    EXPECT_EQ(ComputeDevices::choice(), ComputeDeviceChoice::Auto);
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "PLUMO_COMPUTE=\"fast\" is not auto, cpu or gl; the compute device is chosen "
                             "automatically."));
    ComputeDevices::choose(ComputeDeviceChoice::Cpu);
    ::setenv("PLUMO_COMPUTE", "gl", 1);
    EXPECT_EQ(ComputeDevices::activeName(), "cpu");
    ::unsetenv("PLUMO_COMPUTE");
}

TEST_F(GlDevice, ASourceThatDoesNotBuildLeavesTheKernelOnTheCpuDevice) {
    LogCapture log;
    ComputeDevices::choose(ComputeDeviceChoice::Gl);
    auto shader = makeShader("void main() { this is not GLSL }");
    ComputeBuffer values(4, sizeof(float));
    values.setData(std::vector<float>{1, 2, 3, 4});
    ComputeBuffer output(4, sizeof(float));
    shader->setBuffer(TRANSFORM, VALUES, values);
    shader->setBuffer(TRANSFORM, RESULTS, output);
    shader->setInt(COUNT, 4);
    shader->setFloat(SCALE, 1.0f);
    // With the identity matrix and scale 1 the output equals the input, provided that the shift,
    // which is not set here, reads as 0.
    shader->setMatrix(BASIS, glm::mat4(1.0f));
    shader->dispatch(TRANSFORM, 1, 1, 1);
    // The second dispatch is there for the report count below: it must fall back again without a
    // second message.
    shader->dispatch(TRANSFORM, 1, 1, 1);
    EXPECT_EQ(output.getData<float>(), (std::vector<float>{1, 2, 3, 4}));
    int reports = 0;
    for (const auto& entry : log.entries()) {
        reports += entry.text.starts_with("ComputeShader \"DeviceTest\" kernel \"Transform\": the GL source "
                                          "does not compile; it runs on the CPU device.");
    }
    EXPECT_EQ(reports, 1); // each variant is built once
}

TEST_F(GlDevice, TheRendererCopiesWhatTheKernelsWroteWithoutAReadback) {
    ComputeDevices::choose(ComputeDeviceChoice::Gl);
    auto shader = makeShader();
    ComputeBuffer marks(40, sizeof(float));
    shader->setBuffer(MARK, RESULTS, marks);
    shader->dispatch(MARK, 4, 1, 1); // 32 of 40
    RenderStats stats;
    // -1 is neither a mark nor an untouched 0, so an element that was not copied stands out.
    std::vector<float> drawn(40, -1.0f);
    {
        GpuBufferCache cache(stats);
        const unsigned name = cache.upload(marks);
        // Reads the renderer's buffer with plain GL calls, so the check does not pass through
        // `ComputeBuffer::getData`.
        glBindBuffer(GL_COPY_READ_BUFFER, name);
        glGetBufferSubData(GL_COPY_READ_BUFFER, 0, 40 * sizeof(float), drawn.data());
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        EXPECT_EQ(cache.upload(marks), name); // unchanged since
    }
    // Two calls of `upload` with unchanged contents count as one upload.
    EXPECT_EQ(stats.bufferUploads, 1u);
    std::vector<float> expected(40, 0.0f);
    std::fill_n(expected.begin(), 32, 1.0f);
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(marks.getData<float>(), expected);
}

class GlReadback : public plumo::test::TestWorld {};

TEST_F(GlReadback, AsyncReadbackDeliversWhatTheDeviceWrote) {
    std::string why;
    auto surface = plumo::test::openComputeContext(why);
    if (!surface) {
        GTEST_SKIP() << why;
    }
    ComputeDevices::choose(ComputeDeviceChoice::Gl);
    auto shader = makeShader();
    ComputeBuffer marks(20, sizeof(float));
    shader->setBuffer(MARK, RESULTS, marks);
    // Three groups of 8 are 24 invocations for 20 elements; the kernel's bounds check drops the
    // last four.
    shader->dispatch(MARK, 3, 1, 1);
    auto request = AsyncReadback::request(marks);
    EXPECT_FALSE(request.done());
    // The request is still open right after it is made and must be complete after one frame.
    runFrames(1);
    ASSERT_TRUE(request.done());
    const auto data = request.data<float>();
    EXPECT_EQ(std::vector<float>(data.begin(), data.end()), std::vector<float>(20, 1.0f));
    ComputeDevices::clearChoice();
}

} // namespace
