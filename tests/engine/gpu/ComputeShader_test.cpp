/*
 * Runs small kernels through a compute shader and checks the path from values set on the shader to
 * data read back from buffers. On a dispatch, a kernel's bind fetches the values, keywords and
 * resources by property id, then execute runs for each thread of each group and works only on what
 * bind stored. The tests cover thread ids, state copies, append and indirect dispatches, texture
 * sampling and version tracking. Dispatches with faulty state must be skipped with one logged
 * error and unchanged buffers.
 */
#include "engine/core/Log.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/gpu/KernelBindings.h"
#include "engine/gpu/ShaderProperty.h"
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

using namespace engine;

namespace {

// Ids are looked up once here and shared by the kernels and the tests, so both sides mean the same
// property. The strings also appear in the expected error messages.
const int COUNT = ShaderProperty::id("count");
const int OFFSET = ShaderProperty::id("offset");
const int VALUES = ShaderProperty::id("values");
const int TOTAL = ShaderProperty::id("total");
const int EVENS = ShaderProperty::id("evens");
const int IDS = ShaderProperty::id("ids");
const int WIDTH = ShaderProperty::id("width");
const int HEIGHT = ShaderProperty::id("height");
const int MAP = ShaderProperty::id("map");
const int SAMPLE_UV = ShaderProperty::id("sampleUv");

/// values[i] = values[i]² + offset, or values[i]³ + offset with keyword "CUBE".
class PowerKernel : public ComputeKernel {
public:
    PowerKernel() : ComputeKernel("Power", {256, 1, 1}) {}
    void bind(KernelBindings& b) override {
        // The fields filled here are only read in execute, which is const and can run on several
        // threads at once.
        count_ = static_cast<unsigned>(b.getInt(COUNT));
        offset_ = b.getFloat(OFFSET);
        cube_ = b.isKeywordEnabled("CUBE");
        values_ = b.buffer<float>(VALUES);
    }
    void execute(const KernelThread& t) const override {
        const unsigned i = t.dispatchThreadId.x;
        // Dispatches cover whole groups, so the last group may reach past the data. Without this
        // return its extra threads would index outside the span.
        if (i >= count_) {
            return;
        }
        const float v = values_[i];
        // Each invocation reads and writes only its own element, so no atomics are needed.
        values_[i] = (cube_ ? v * v * v : v * v) + offset_;
    }

private:
    unsigned count_ = 0;
    float offset_ = 0;
    bool cube_ = false;
    std::span<float> values_;
};

/// total[0] = sum of the integers in "values".
class SumKernel : public ComputeKernel {
public:
    SumKernel() : ComputeKernel("Sum", {512, 1, 1}) {}
    void bind(KernelBindings& b) override {
        // The const element type asks for read access only; such a binding leaves the buffer's
        // content version alone.
        values_ = b.buffer<const int>(VALUES);
        total_ = b.buffer<long long>(TOTAL);
    }
    void execute(const KernelThread& t) const override {
        if (t.dispatchThreadId.x < values_.size()) {
            // Every thread adds to the same element, so the addition must be atomic. Relaxed order
            // is enough, because only the final sum is read, after the dispatch has returned.
            std::atomic_ref(total_[0]).fetch_add(values_[t.dispatchThreadId.x], std::memory_order_relaxed);
        }
    }

private:
    std::span<const int> values_;
    std::span<long long> total_;
};

/// Appends the even integers of "values" to "evens".
class AppendEvensKernel : public ComputeKernel {
public:
    AppendEvensKernel() : ComputeKernel("AppendEvens", {64, 1, 1}) {}
    void bind(KernelBindings& b) override {
        values_ = b.buffer<const int>(VALUES);
        evens_ = b.appendBuffer<int>(EVENS);
    }
    void execute(const KernelThread& t) const override {
        if (t.dispatchThreadId.x < values_.size() && values_[t.dispatchThreadId.x] % 2 == 0) {
            // Groups may append at the same time, so the order of the results is not fixed and
            // callers must sort before comparing.
            evens_.append(values_[t.dispatchThreadId.x]);
        }
    }

private:
    std::span<const int> values_;
    AppendBufferView<int> evens_;
};

/// Records, per dispatch thread of a width × height × depth grid, its group id, group thread id and index.
class ThreadIdKernel : public ComputeKernel {
public:
    struct Record {
        glm::uvec3 groupId, groupThreadId;
        unsigned groupIndex, visits;
    };
    ThreadIdKernel() : ComputeKernel("ThreadIds", {4, 2, 2}) {}
    void bind(KernelBindings& b) override {
        width_ = static_cast<unsigned>(b.getInt(WIDTH));
        height_ = static_cast<unsigned>(b.getInt(HEIGHT));
        records_ = b.buffer<Record>(IDS);
    }
    void execute(const KernelThread& t) const override {
        const glm::uvec3 id = t.dispatchThreadId;
        const std::size_t index = id.x + width_ * (id.y + height_ * id.z);
        // The checks on x and y are needed besides the one on index: with a width of 10, the
        // thread (10, 0, 0) would otherwise land on the record of (0, 1, 0). Depth needs no check
        // of its own, as a z that is too large pushes index past the end.
        if (id.x < width_ && id.y < height_ && index < records_.size()) {
            Record& r = records_[index];
            // The old visit count is read before the record is replaced, so a second visit would
            // show as 2.
            r = {t.groupId, t.groupThreadId, t.groupIndex, r.visits + 1};
        }
    }

private:
    unsigned width_ = 0, height_ = 0;
    std::span<Record> records_;
};

/// values[i] = red channel of "map" sampled at "sampleUv".
class SampleKernel : public ComputeKernel {
public:
    SampleKernel() : ComputeKernel("Sample", {256, 1, 1}) {}
    void bind(KernelBindings& b) override {
        map_ = b.texture(MAP);
        uv_ = b.getVector(SAMPLE_UV);
        values_ = b.buffer<float>(VALUES);
    }
    void execute(const KernelThread& t) const override {
        if (t.dispatchThreadId.x < values_.size()) {
            // The pointer needs no null check, because a dispatch with an unset texture is skipped
            // before execute runs.
            values_[t.dispatchThreadId.x] = map_->getPixelBilinear(uv_.x, uv_.y).r;
        }
    }

private:
    const Texture2D* map_ = nullptr;
    glm::vec4 uv_{};
    std::span<float> values_;
};

// These values are kernel indices and must keep the order of the type list in makeShader.
enum Kernel { POWER, SUM, APPEND_EVENS, THREAD_IDS, SAMPLE };

std::shared_ptr<ComputeShader> makeShader() {
    return ComputeShader::create(
        ComputeProgram::of<PowerKernel, SumKernel, AppendEvensKernel, ThreadIdKernel, SampleKernel>(
            "TestShader"));
}

ComputeBuffer floats(std::vector<float> values) {
    ComputeBuffer buffer(values.size(), sizeof(float));
    buffer.setData(values);
    return buffer;
}

ComputeBuffer iota(int count) {
    std::vector<int> values(static_cast<std::size_t>(count));
    std::iota(values.begin(), values.end(), 0);
    ComputeBuffer buffer(values.size(), sizeof(int));
    buffer.setData(values);
    return buffer;
}

// Rounds up, so that a partly filled last group is still dispatched: 1000 threads in groups of 256
// give 1255 / 256 = 4 groups. The group size must be positive.
int groupsFor(int threads, int groupSize) {
    return (threads + groupSize - 1) / groupSize;
}

} // namespace

TEST(ComputeShader, FindsKernelsByNameAndReportsGroupSizes) {
    auto shader = makeShader();
    EXPECT_EQ(shader->name(), "TestShader");
    EXPECT_EQ(shader->kernelCount(), 5);
    EXPECT_EQ(shader->findKernel("Sum"), SUM);
    EXPECT_TRUE(shader->hasKernel("ThreadIds"));
    EXPECT_EQ(shader->getKernelThreadGroupSizes(THREAD_IDS), glm::uvec3(4, 2, 2));

    LogCapture log;
    // Asking with hasKernel is silent, while findKernel logs an error for the same missing name
    // and returns -1.
    EXPECT_FALSE(shader->hasKernel("Missing"));
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(shader->findKernel("Missing"), -1);
    EXPECT_EQ(shader->getKernelThreadGroupSizes(9), glm::uvec3(0));
    EXPECT_TRUE(log.contains(LogLevel::Error, "ComputeShader \"TestShader\" has no kernel \"Missing\"."));
    EXPECT_TRUE(log.contains(
        LogLevel::Error, "ComputeShader \"TestShader\".getKernelThreadGroupSizes: kernel index 9 does not "
                         "exist (5 kernels)."));
}

TEST(ComputeShader, RunsEveryInvocationOfManyGroupsOnce) {
    auto shader = makeShader();
    // 1000 is not a multiple of 256: the last group is partly outside and its threads return early.
    std::vector<float> input(1000);
    std::iota(input.begin(), input.end(), 0.0f);
    ComputeBuffer values = floats(input);
    shader->setBuffer(POWER, VALUES, values);
    shader->setInt(COUNT, 1000);
    shader->setFloat(OFFSET, 0.5f);
    // Four groups make 1024 threads, so the last 24 return early.
    shader->dispatch(POWER, groupsFor(1000, 256), 1, 1);
    const auto result = values.getData<float>();
    for (std::size_t i = 0; i < input.size(); ++i) {
        ASSERT_EQ(result[i], input[i] * input[i] + 0.5f) << i;
    }

    // A shared sum over 200 groups of 512 threads.
    ComputeBuffer total(1, sizeof(long long));
    // The temporary buffer handle is gone after this call, so the shader's binding must keep the
    // data alive until the dispatch.
    shader->setBuffer(SUM, VALUES, iota(100'000));
    shader->setBuffer(SUM, TOTAL, total);
    shader->dispatch(SUM, groupsFor(100'000, 512), 1, 1);
    // The sum is 4,999,950,000, more than 32 bits can hold, hence the long long total.
    EXPECT_EQ(total.getData<long long>()[0], 100'000LL * 99'999 / 2);
}

TEST(ComputeShader, ThreadIdsCoverThreeDimensionalDispatches) {
    auto shader = makeShader();
    // 3 × 2 × 2 groups of 4 × 2 × 2 threads over a 10 × 3 × 4 grid: some threads fall outside in x and y.
    const unsigned width = 10, height = 3, depth = 4;
    ComputeBuffer ids(width * height * depth, sizeof(ThreadIdKernel::Record));
    shader->setBuffer(THREAD_IDS, IDS, ids);
    shader->setInt(WIDTH, static_cast<int>(width));
    shader->setInt(HEIGHT, static_cast<int>(height));
    // The groups make 12 x 4 x 4 = 192 threads for 120 records; the others must be turned away by
    // the kernel's bounds check.
    shader->dispatch(THREAD_IDS, 3, 2, 2);

    const auto records = ids.getData<ThreadIdKernel::Record>();
    const glm::uvec3 size(4, 2, 2);
    for (unsigned z = 0; z < depth; ++z) {
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned x = 0; x < width; ++x) {
                const glm::uvec3 id(x, y, z);
                const auto& r = records[x + width * (y + height * z)];
                ASSERT_EQ(r.visits, 1u) << x << " " << y << " " << z;
                EXPECT_EQ(r.groupId, id / size);
                EXPECT_EQ(r.groupThreadId, id % size);
                // The index counts x first, then y, then z within the group. For id (5, 2, 3) the
                // thread within the group is (1, 0, 1), so the index is 1 + 4 * (0 + 2 * 1) = 9.
                EXPECT_EQ(r.groupIndex, id.x % 4 + 4 * (id.y % 2 + 2 * (id.z % 2)));
            }
        }
    }
}

TEST(ComputeShader, KeywordsAndValuesReachTheKernel) {
    auto shader = makeShader();
    ComputeBuffer values = floats({2, 3});
    shader->setBuffer(POWER, VALUES, values);
    shader->setFloat(COUNT, 2.9f); // values convert: read as the integer 2
    shader->enableKeyword("CUBE");
    EXPECT_TRUE(shader->isKeywordEnabled("CUBE"));
    shader->dispatch(POWER, 1, 1, 1);
    // No offset has been set, and it reads as 0, leaving the plain cubes of 2 and 3.
    EXPECT_EQ(values.getData<float>(), (std::vector<float>{8, 27}));

    shader->setKeyword("CUBE", false);
    // The conversion also works the other way: an int set here is read by the kernel with
    // getFloat.
    shader->setInt(OFFSET, 1);
    shader->dispatch(POWER, 1, 1, 1);
    // The second dispatch works on the results of the first: 8 * 8 + 1 = 65 and 27 * 27 + 1 = 730.
    EXPECT_EQ(values.getData<float>(), (std::vector<float>{65, 730}));
}

TEST(ComputeShader, InstantiatedCopiesShareNoValuesKeywordsOrBindings) {
    auto original = makeShader();
    ComputeBuffer originalValues = floats({2});
    original->setBuffer(POWER, VALUES, originalValues);
    original->setInt(COUNT, 1);
    original->setFloat(OFFSET, 1.0f);

    auto copy = original->instantiate();
    EXPECT_EQ(copy->name(), "TestShader");
    // The copy starts from the original's state...
    copy->dispatch(POWER, 1, 1, 1);
    // The copied binding still refers to the original's buffer, so the copy writes there: 2 * 2 +
    // 1 = 5.
    EXPECT_EQ(originalValues.getData<float>(), (std::vector<float>{5}));

    // ...and changes made on either side stay there.
    ComputeBuffer copyValues = floats({2});
    copy->setBuffer(POWER, VALUES, copyValues);
    copy->setFloat(OFFSET, 10.0f);
    copy->enableKeyword("CUBE");
    // The original turns the keyword off after the copy turned it on. If they shared keywords, the
    // copy would square instead of cube.
    original->disableKeyword("CUBE");
    original->setFloat(OFFSET, 0.0f);

    original->dispatch(POWER, 1, 1, 1);
    copy->dispatch(POWER, 1, 1, 1);
    // The original squares the 5 left by the earlier dispatch and adds 0, while the copy gives 2 *
    // 2 * 2 + 10 = 18 in its own buffer.
    EXPECT_EQ(originalValues.getData<float>(), (std::vector<float>{25}));
    EXPECT_EQ(copyValues.getData<float>(), (std::vector<float>{18}));
    EXPECT_FALSE(original->isKeywordEnabled("CUBE"));
}

TEST(ComputeShader, AppendBuffersCollectFromManyGroups) {
    auto shader = makeShader();
    ComputeBuffer evens(600, sizeof(int), ComputeBufferType::Append);
    shader->setBuffer(APPEND_EVENS, VALUES, iota(1000));
    shader->setBuffer(APPEND_EVENS, EVENS, evens);
    // A dispatch appends from the current counter and does not reset it, so the caller has to do
    // so before each run.
    evens.setCounterValue(0);
    shader->dispatch(APPEND_EVENS, groupsFor(1000, 64), 1, 1);

    ASSERT_EQ(evens.counterValue(), 500u);
    auto appended = evens.getData<int>();
    // The buffer has room for 600 elements but only the first 500 were appended; the rest must be
    // cut off before sorting, or their zeros would move to the front.
    appended.resize(500);
    std::sort(appended.begin(), appended.end());
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(appended[static_cast<std::size_t>(i)], 2 * i);
    }

    // The counter drives an indirect dispatch: 5 evens of 0..9 give 5 groups of 4 threads in x.
    evens.setCounterValue(0);
    shader->setBuffer(APPEND_EVENS, VALUES, iota(10));
    shader->dispatch(APPEND_EVENS, 1, 1, 1);
    ComputeBuffer arguments(3, sizeof(std::uint32_t), ComputeBufferType::IndirectArguments);
    // The three words are the group counts in x, y and z. Only x is replaced by the append
    // counter, so y and z must already be 1.
    arguments.setData(std::vector<std::uint32_t>{0, 1, 1});
    ComputeBuffer::copyCount(evens, arguments, 0);
    ComputeBuffer ids(30, sizeof(ThreadIdKernel::Record));
    shader->setBuffer(THREAD_IDS, IDS, ids);
    shader->setInt(WIDTH, 30);
    shader->setInt(HEIGHT, 1);
    shader->dispatchIndirect(THREAD_IDS, arguments);
    const auto records = ids.getData<ThreadIdKernel::Record>();
    // Five groups of 4 threads reach x = 0 to 19, so record 19 is the last one visited. The
    // threads of each group with y = 1 or z = 1 are dropped by the kernel's bounds check.
    EXPECT_EQ(records[19].visits, 1u);
    EXPECT_EQ(records[20].visits, 0u);
}

TEST(ComputeShader, KernelsSampleBoundTextures) {
    auto shader = makeShader();
    auto map = std::make_shared<Texture2D>(2, 1, TextureFormat::RFloat);
    map->setPixel(0, 0, {0.2f, 0, 0, 0});
    map->setPixel(1, 0, {0.6f, 0, 0, 0});
    map->wrapMode = TextureWrapMode::Clamp;
    ComputeBuffer values(3, sizeof(float));
    shader->setTexture(SAMPLE, MAP, map);
    shader->setBuffer(SAMPLE, VALUES, values);
    // The two texel centres lie at u = 0.25 and u = 0.75, so u = 0.5 is halfway between them and
    // gives (0.2 + 0.6) / 2 = 0.4.
    shader->setVector(SAMPLE_UV, {0.5f, 0.5f, 0, 0});
    shader->dispatch(SAMPLE, 1, 1, 1);
    for (float v : values.getData<float>()) {
        EXPECT_FLOAT_EQ(v, 0.4f);
    }
}

TEST(ComputeShader, InvalidDispatchesLogAndLeaveBuffersUntouched) {
    struct Case {
        const char* name;
        std::function<void(ComputeShader&, ComputeBuffer&)> setup;
        std::function<void(ComputeShader&)> dispatch;
        const char* error; // empty: no error expected
    };
    const auto dispatchPower = [](ComputeShader& s) { s.dispatch(POWER, 1, 1, 1); };
    // Buffers are bound per kernel. This fills the slot of Power only, which is why the missing
    // texture case below also reports "values" as not set for Sample.
    const auto bindValues = [](ComputeShader& s, ComputeBuffer& v) { s.setBuffer(POWER, VALUES, v); };
    // A case should be wrong in just the way its message says, so the rest of its state is valid.
    // The 4 x 6 byte buffer could hold six floats by total size, but its stride of 6 is no
    // multiple of 4. Zero groups are a valid, empty dispatch and log nothing, whereas negative
    // counts and counts above 65535 are errors.
    const Case cases[] = {
        {"missing buffer", [](ComputeShader&, ComputeBuffer&) {}, dispatchPower,
         "ComputeShader \"TestShader\" kernel \"Power\": buffer \"values\" is not set; dispatch skipped."},
        {"released buffer",
         [](ComputeShader& s, ComputeBuffer&) {
             ComputeBuffer released(4, sizeof(float));
             s.setBuffer(POWER, VALUES, released);
             // The release comes after the binding, so the shader holds a handle to a buffer that
             // no longer has data.
             released.release();
         },
         dispatchPower,
         "ComputeShader \"TestShader\" kernel \"Power\": buffer \"values\" was released; dispatch skipped."},
        {"wrong element size",
         [](ComputeShader& s, ComputeBuffer&) { s.setBuffer(POWER, VALUES, ComputeBuffer(4, 6)); },
         dispatchPower,
         "ComputeShader \"TestShader\" kernel \"Power\": buffer \"values\": elements of 4 bytes do not fit a "
         "buffer "
         "of 4 elements of 6 bytes without raw access; dispatch skipped."},
        {"not an append buffer",
         [](ComputeShader& s, ComputeBuffer& v) {
             // The input is valid here, which leaves the plain buffer bound to "evens" as the only
             // problem.
             s.setBuffer(APPEND_EVENS, VALUES, iota(4));
             s.setBuffer(APPEND_EVENS, EVENS, v);
         },
         [](ComputeShader& s) { s.dispatch(APPEND_EVENS, 1, 1, 1); },
         "ComputeShader \"TestShader\" kernel \"AppendEvens\": buffer \"evens\" is not an append buffer; "
         "dispatch "
         "skipped."},
        {"missing texture", bindValues, [](ComputeShader& s) { s.dispatch(SAMPLE, 1, 1, 1); },
         "ComputeShader \"TestShader\" kernel \"Sample\": texture \"map\" is not set; buffer \"values\" is "
         "not "
         "set; dispatch skipped."},
        {"bad kernel index", bindValues, [](ComputeShader& s) { s.dispatch(7, 1, 1, 1); },
         "ComputeShader \"TestShader\".dispatch: kernel index 7 does not exist (5 kernels)."},
        {"too many groups", bindValues, [](ComputeShader& s) { s.dispatch(POWER, 70'000, 1, 1); },
         "ComputeShader \"TestShader\" kernel \"Power\": group counts (70000, 1, 1) must lie in 0..65535; "
         "dispatch "
         "skipped."},
        {"negative groups", bindValues, [](ComputeShader& s) { s.dispatch(POWER, 1, -1, 1); },
         "ComputeShader \"TestShader\" kernel \"Power\": group counts (1, -1, 1) must lie in 0..65535; "
         "dispatch "
         "skipped."},
        {"no indirect arguments", bindValues,
         [](ComputeShader& s) { s.dispatchIndirect(POWER, ComputeBuffer(2, sizeof(std::uint32_t)), 0); },
         "ComputeShader \"TestShader\" kernel \"Power\": no indirect arguments at byte 0 of the given "
         "buffer; "
         "dispatch skipped."},
        {"zero groups", bindValues, [](ComputeShader& s) { s.dispatch(POWER, 0, 1, 1); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shader = makeShader();
        ComputeBuffer values = floats({3, 4, 5, 6});
        shader->setInt(COUNT, 4);
        c.setup(*shader, values);
        // The capture starts after setup, so it holds only what the dispatch logs.
        LogCapture log;
        c.dispatch(*shader);
        EXPECT_EQ(values.getData<float>(), (std::vector<float>{3, 4, 5, 6}));
        if (*c.error == '\0') {
            EXPECT_TRUE(log.entries().empty());
        } else {
            // Several problems in one dispatch are joined into a single message, so one entry is
            // expected even when both a texture and a buffer are missing.
            ASSERT_EQ(log.entries().size(), 1u);
            EXPECT_EQ(log.entries()[0].level, LogLevel::Error);
            EXPECT_EQ(log.entries()[0].text, c.error);
        }
    }
}

TEST(ComputeShader, WritableBindingsAdvanceTheContentVersion) {
    auto shader = makeShader();
    ComputeBuffer input = iota(8);
    ComputeBuffer total(1, sizeof(long long));
    shader->setBuffer(SUM, VALUES, input);
    shader->setBuffer(SUM, TOTAL, total);
    const auto inputVersion = input.contentVersion();
    const auto totalVersion = total.contentVersion();
    shader->dispatch(SUM, 1, 1, 1);
    // The shader tells reading from writing by the element type each kernel asks for in bind:
    // const int for the input, plain long long for the total.
    EXPECT_EQ(input.contentVersion(), inputVersion);
    // Only an advance is required, not a step of exactly one, so a dispatch may raise the version
    // more than once.
    EXPECT_GT(total.contentVersion(), totalVersion);
}

TEST(ShaderProperty, InternsNamesOnce) {
    const int id = ShaderProperty::id("furMeshBuffer");
    // The id depends on the text alone, so a std::string finds the same entry as the literal.
    EXPECT_EQ(ShaderProperty::id(std::string("furMeshBuffer")), id);
    EXPECT_NE(ShaderProperty::id("furMeshBufferStride"), id);
    EXPECT_EQ(ShaderProperty::name(id), "furMeshBuffer");
    EXPECT_EQ(ShaderProperty::name(-5), "#-5");
}
