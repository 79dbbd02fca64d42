#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <vector>

namespace PlumoGroomingTool {
namespace {

/// An asset whose one layer holds `count` strands and one clump level of 2 guides, uploaded to the GPU.
class StrandReadback : public plumo::test::TestWorld {
protected:
    StrandReadback() {
        auto layer = std::make_shared<HairStrandLayer>();
        layer->layerHairStrands.set(std::vector<HairStrand>(3));
        auto level = std::make_shared<ClumpModifierLayer>();
        level->clumps.set(std::vector<HairStrand>(2));
        layer->clumpsModifiers = {level};
        asset->layerStrandsList = {layer};
        asset->NeedsUpdate = true;
        asset->update();
    }

    HairStrandLayer& layer() { return *asset->layerStrandsList[0]; }
    ClumpModifierLayer& level() { return *layer().clumpsModifiers[0]; }

    /// Writes records into `buffer` as a groom kernel would: record i gets wind `base + i`.
    static void editOnGpu(engine::ComputeBuffer& buffer, float base) {
        auto records = buffer.getData<HairStrandStruct>();
        for (std::size_t i = 0; i < records.size(); ++i) {
            records[i].windContribution = base + static_cast<float>(i);
        }
        buffer.setData(records);
    }

    static std::vector<float> winds(const SharedArray<HairStrand>& strands) {
        std::vector<float> out;
        for (const HairStrand& strand : *strands.get()) {
            out.push_back(strand.windContribution);
        }
        return out;
    }

    std::shared_ptr<FurContainer> asset = std::make_shared<FurContainer>();
};

TEST_F(StrandReadback, PublishesTheEditedRecordsAfterTheNextFrame) {
    editOnGpu(layer().hairStrandsBuffer, 10.0f);
    editOnGpu(level().clumpsBuffer, 20.0f);
    const auto before = layer().layerHairStrands.get();
    asset->copyValuesFromComputeBufferToNativeObject();
    asset->copyClumpValuesFromComputeBufferToNativeObject();
    asset->waitForReadbacks(); // nothing has completed yet
    EXPECT_EQ(layer().layerHairStrands.get(), before);

    runFrames(1); // the readbacks complete at the frame's begin and start their workers
    asset->waitForReadbacks();
    EXPECT_EQ(winds(layer().layerHairStrands), (std::vector<float>{10, 11, 12}));
    EXPECT_EQ(winds(level().clumps), (std::vector<float>{20, 21}));
    EXPECT_EQ(winds(SharedArray<HairStrand>(before)),
              (std::vector<float>{0, 0, 0})); // old readers keep theirs
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(StrandReadback, TheNewestReadbackWins) {
    editOnGpu(layer().hairStrandsBuffer, 1.0f);
    layer().copyValuesFromComputeBufferToNativeObject();
    editOnGpu(layer().hairStrandsBuffer, 5.0f);
    layer().copyValuesFromComputeBufferToNativeObject();
    runFrames(1);
    asset->waitForReadbacks();
    EXPECT_EQ(winds(layer().layerHairStrands), (std::vector<float>{5, 6, 7}));
}

TEST_F(StrandReadback, FailedReadbackKeepsTheArrays) {
    const auto strands = layer().layerHairStrands.get();
    const auto clumps = level().clumps.get();
    asset->copyValuesFromComputeBufferToNativeObject();
    asset->copyClumpValuesFromComputeBufferToNativeObject();
    asset->disposeBuffers(); // released before the readbacks complete
    runFrames(1);
    asset->waitForReadbacks();
    EXPECT_EQ(layer().layerHairStrands.get(), strands);
    EXPECT_EQ(level().clumps.get(), clumps);
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "GPU readback error detected for hairStrandsBuffer."));
    EXPECT_TRUE(
        log.contains(engine::LogLevel::Error, "GPU readback error detected for Clumps in FurContainer."));

    // Without buffers nothing is requested at all.
    log.clear();
    asset->copyValuesFromComputeBufferToNativeObject();
    runFrames(1);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(StrandReadback, ResultForAGoneAssetIsDropped) {
    asset->copyValuesFromComputeBufferToNativeObject();
    asset->copyClumpValuesFromComputeBufferToNativeObject();
    asset.reset();
    runFrames(1);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(StrandReadback, DestroyingTheAssetJoinsARunningConversion) {
    std::vector<HairStrand> many(20000);
    layer().layerHairStrands.set(std::move(many));
    layer().recreateHairStrandsBuffers();
    const SharedArray<HairStrand> kept = layer().layerHairStrands; // shares the array, not the slot
    asset->copyValuesFromComputeBufferToNativeObject();
    runFrames(1);  // the worker is converting now
    asset.reset(); // cancels and joins it
    EXPECT_EQ(kept.size(), 20000u);
}

} // namespace
} // namespace PlumoGroomingTool
