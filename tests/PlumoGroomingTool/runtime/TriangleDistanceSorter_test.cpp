/*
 * Compares TriangleDistanceSorter with BitonicMergeSort, which serves as the reference. Both
 * reorder index keys by the distances of the same triangles and must agree on every key, ties and
 * filler included.
 */
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/runtime/BitonicMergeSort.h"
#include "PlumoGroomingTool/runtime/CullAndSortController.h"
#include "PlumoGroomingTool/runtime/TriangleDistanceSorter.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/resources/Resources.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <random>

using namespace PlumoGroomingTool;

namespace {

class TriangleDistanceSorterTest : public plumo::test::TestWorld {
protected:
    // Registration has to come before the bitonic sort shader is loaded by name.
    TriangleDistanceSorterTest() { registerComputeShaders(); }

    /// `count` triangles: culled ones, equal distances, both zeros, tiny and huge distances, random ones.
    static std::vector<CullingTriangle> triangles(int count, std::uint32_t seed) {
        // A fixed seed keeps a failing case repeatable.
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> distance(0.0f, 50.0f);
        std::vector<CullingTriangle> out(static_cast<std::size_t>(count));
        for (std::size_t t = 0; t < out.size(); ++t) {
            // Every third triangle draws from this list, which makes ties frequent and so tests
            // their order too.
            const float special[] = {-1.0f, 10.0f, 0.0f, -0.0f, 1e-30f, 3e30f};
            out[t].distance = t % 3 == 0 ? special[random() % 6] : distance(random);
        }
        return out;
    }
};

TEST_F(TriangleDistanceSorterTest, GivesTheKeysTheBitonicSortsOrder) {
    BitonicMergeSort bitonic(
        engine::Resources::load<engine::ComputeShader>(CullAndSortController::BITONIC_SORT_CS_NAME)
            ->instantiate());
    TriangleDistanceSorter sorter;
    // Counts below and above one block of the parallel passes; keys beyond the triangles are filler.
    for (const int count : {1, 2, 7, 300, 1024, 40001}) {
        SCOPED_TRACE(count);
        // A bitonic sort needs a power of two: 300 triangles get 512 keys, and keys 300 to 511
        // refer to no triangle.
        const auto keyCount = static_cast<std::size_t>(CullAndSortController::nextPowerOf2(count));
        engine::ComputeBuffer values(static_cast<std::size_t>(count), sizeof(CullingTriangle));
        engine::ComputeBuffer expected(keyCount, 4);
        engine::ComputeBuffer keys(keyCount, 4);
        // Both key buffers must start out alike, since each sort works on the order already there.
        bitonic.inizialize(expected);
        bitonic.inizialize(keys);
        for (std::uint32_t frame = 0; frame < 2; ++frame) { // the second frame starts from the first's order
            // The seed changes with the frame, so the second sort meets new distances.
            values.setData(triangles(count, frame + static_cast<std::uint32_t>(count)));
            bitonic.sort(expected, values);
            sorter.sort(keys, values);
            ASSERT_EQ(keys.getData<std::uint32_t>(), expected.getData<std::uint32_t>());
        }
    }
}

TEST_F(TriangleDistanceSorterTest, NoTrianglesLeavesOnlyFillerInOrder) {
    TriangleDistanceSorter sorter;
    std::vector<std::uint32_t> keys{3, 1, 0, 2};
    // With no triangles all four keys are filler, which ends up in ascending order.
    sorter.sort(keys, {});
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

} // namespace
