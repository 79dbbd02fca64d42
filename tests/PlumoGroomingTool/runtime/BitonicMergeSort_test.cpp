#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/CullingTriangle.h"
#include "PlumoGroomingTool/runtime/BitonicMergeSort.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/CullAndSortController.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/gpu/KernelBindings.h"
#include "engine/resources/Resources.h"
#include "support/TestWorld.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <optional>
#include <random>

using namespace PlumoGroomingTool;

namespace {

/// The values one sort dispatch saw.
struct Dispatch {
    int dim;
    int block;
    int count;
    int trianglesCount;
    bool operator==(const Dispatch&) const = default;
};

// The log is a function-local static because ComputeProgram::of takes the kernels as types, which
// leaves a test no kernel object to ask. It outlives a single sort, so it has to be cleared before
// each one that is checked.
std::vector<Dispatch>& recorded() {
    static std::vector<Dispatch> dispatches;
    return dispatches;
}

/// A "BitonicSort" kernel that only records the values of each dispatch.
class RecordingSortKernel : public engine::ComputeKernel {
public:
    RecordingSortKernel() : ComputeKernel("BitonicSort", {CSThread::GROUP_SIZE, 1, 1}) {}
    void bind(engine::KernelBindings& bindings) override {
        recorded().push_back(
            {bindings.getInt(BitonicMergeSort::PROP_DIM), bindings.getInt(BitonicMergeSort::PROP_BLOCK),
             bindings.getInt(BitonicMergeSort::PROP_COUNT), bindings.getInt(ShaderID::TRIANGLES_COUNT)});
    }
    // The buffers stay untouched, so the key buffers of the dispatch test need no contents.
    void execute(const engine::KernelThread&) const override {}
};

/// A kernel that does nothing.
class IdleKernel : public engine::ComputeKernel {
public:
    IdleKernel() : ComputeKernel("InitKeys", {CSThread::GROUP_SIZE, 1, 1}) {}
    void bind(engine::KernelBindings&) override {}
    void execute(const engine::KernelThread&) const override {}
};

// Run sizes double from 2 up to the key count, and within a run size the block halves down to 1.
// For 1024 keys that gives 1 + 2 + ... + 10 = 55 dispatches; the nine smaller run sizes take the
// first 45, so index 45 is the first pass of run size 1024, with block 512.
TEST(BitonicMergeSortDispatches, OnePerBlockOfEveryRunSize) {
    BitonicMergeSort sorter(engine::ComputeShader::create(
        engine::ComputeProgram::of<IdleKernel, RecordingSortKernel>("BitonicSort")));
    // Kernel indices follow the order of the types given to ComputeProgram::of.
    EXPECT_EQ(sorter.kernelInit, 0);
    EXPECT_EQ(sorter.kernelSort, 1);
    const engine::ComputeBuffer values(700, sizeof(CullingTriangle));

    recorded().clear();
    sorter.sort(engine::ComputeBuffer(1024, 4), values);
    ASSERT_EQ(recorded().size(), 55u);
    EXPECT_EQ(recorded().front(), (Dispatch{2, 1, 1024, 700}));
    EXPECT_EQ(recorded()[1], (Dispatch{4, 2, 1024, 700}));
    EXPECT_EQ(recorded()[2], (Dispatch{4, 1, 1024, 700}));
    EXPECT_EQ(recorded()[45], (Dispatch{1024, 512, 1024, 700}));
    EXPECT_EQ(recorded().back(), (Dispatch{1024, 1, 1024, 700}));

    recorded().clear();
    sorter.sort(engine::ComputeBuffer(2, 4), values);
    EXPECT_EQ(recorded(), (std::vector<Dispatch>{{2, 1, 2, 700}}));

    // A single key has no run of two to compare, so no dispatch is made.
    recorded().clear();
    sorter.sort(engine::ComputeBuffer(1, 4), values);
    EXPECT_TRUE(recorded().empty());
}

class BitonicMergeSortTest : public plumo::test::TestWorld {
protected:
    // The shaders must be registered before the load can find the sort shader, so the sorter is an
    // optional filled in the constructor body.
    BitonicMergeSortTest() {
        registerComputeShaders();
        sorter.emplace(
            engine::Resources::load<engine::ComputeShader>(CullAndSortController::BITONIC_SORT_CS_NAME)
                ->instantiate());
    }
    std::optional<BitonicMergeSort> sorter;
};

TEST_F(BitonicMergeSortTest, InitKeysNumbersEveryKeyAcrossRows) {
    // 262145 is 1024 times 256 plus one.
    engine::ComputeBuffer keys(262145, 4); // two rows of groups
    sorter->inizialize(keys);
    const auto words = keys.getData<std::uint32_t>();
    for (std::uint32_t i = 0; i < words.size(); ++i) {
        ASSERT_EQ(words[i], i);
    }
}

TEST_F(BitonicMergeSortTest, SortsVisibleTrianglesFarToNearThenCulledThenFiller) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> distance(0.0f, 50.0f);
    for (int count : {1, 5, 300, 1000}) {
        SCOPED_TRACE(count);
        const int keyCount = CullAndSortController::nextPowerOf2(count);
        engine::ComputeBuffer keys(static_cast<std::size_t>(keyCount), 4);
        engine::ComputeBuffer values(static_cast<std::size_t>(count), sizeof(CullingTriangle));
        // Called once per size and not per frame, so that the second sort meets permuted keys
        // together with new distances.
        sorter->inizialize(keys);
        // Two frames: the second sort starts from the first one's order.
        for (int frame = 0; frame < 2; ++frame) {
            std::vector<CullingTriangle> triangles(static_cast<std::size_t>(count));
            for (std::size_t t = 0; t < triangles.size(); ++t) {
                // Every fourth triangle culled, a few equal distances.
                triangles[t].distance = t % 4 == 3 ? -1.0f : (t % 7 == 0 ? 10.0f : distance(random));
            }
            values.setData(triangles);
            sorter->sort(keys, values);

            const auto sorted = keys.getData<std::uint32_t>();
            std::vector<std::uint32_t> permutation = sorted;
            std::ranges::sort(permutation);
            std::vector<std::uint32_t> all(static_cast<std::size_t>(keyCount));
            std::iota(all.begin(), all.end(), 0u);
            // The order check alone would accept a key that was duplicated over a lost one;
            // comparing with 0 to keyCount - 1 rules that out.
            ASSERT_EQ(permutation, all);

            // Keys past the last triangle only pad the buffer to a power of two. Ranking them -2,
            // below the -1 of culled triangles, puts all three groups into one descending order:
            // with count 5 there are 8 keys, of which four are visible, key 3 is culled and keys 5
            // to 7 are filler.
            const auto rank = [&](std::uint32_t key) {
                return key >= static_cast<std::uint32_t>(count) ? -2.0f : triangles[key].distance;
            };
            for (std::size_t i = 1; i < sorted.size(); ++i) {
                ASSERT_GE(rank(sorted[i - 1]), rank(sorted[i])) << "entry " << i;
            }
            const auto visible =
                std::ranges::count_if(triangles, [](const auto& t) { return t.distance >= 0.0f; });
            for (std::size_t i = 0; i < sorted.size(); ++i) {
                ASSERT_EQ(rank(sorted[i]) >= 0.0f, static_cast<long>(i) < visible) << "entry " << i;
            }
        }
    }
}

} // namespace
