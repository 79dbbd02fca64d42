/*
 * Checks the groom data model and its undo history through their public fields. The container
 * tests build a fresh container, edit its layers, clump modifiers and grooms, and read back ids,
 * indices and buffer state. The undo tests record snapshots with appendUndo, change the groom,
 * move undoIndex by hand to an entry's key and let undoCallback restore it. Order matters there,
 * because appendUndo stores under the current index and then advances it.
 */
#include "PlumoGroomingTool/authoring/GroomContainer.h"
#include "PlumoGroomingTool/authoring/UndoRecorder.h"

#include <gtest/gtest.h>
#include <regex>

using namespace PlumoGroomingTool;

TEST(GroomData, NewAssetLayersAndIds) {
    GroomContainer groom;
    ASSERT_EQ(groom.layers.size(), 1u);
    EXPECT_EQ(groom.activeLayerIndex, 0);
    EXPECT_FLOAT_EQ(groom.layers[0]->distanceBetweenStrands, 0.0007f);
    EXPECT_TRUE(std::regex_match(groom.layers[0]->id,
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));

    groom.addNewLayer();
    groom.addNewLayer();
    // An index past the end is pulled back to the last layer: with three layers, 5 becomes 2, and
    // getActiveLayer writes that value back as well as returning the layer.
    groom.activeLayerIndex = 5;
    EXPECT_EQ(groom.getActiveLayer(), groom.layers[2]);
    EXPECT_EQ(groom.activeLayerIndex, 2);

    groom.activeLayerIndex = 0;
    groom.removeLayer(0);
    // Removing the active layer at index 0 leaves -1, and the next getActiveLayer call recovers by
    // returning the first remaining layer.
    EXPECT_EQ(groom.activeLayerIndex, -1);
    EXPECT_EQ(groom.getActiveLayer(), groom.layers[0]);
}

TEST(GroomData, ClumpLevelsHalveAndDuplicatesShareNewIds) {
    GroomContainer groom;
    // Plain auto copies the handle, so it still refers to the source layer after duplicateLayer
    // has grown the list.
    auto layer = groom.getActiveLayer();
    for (int i = 0; i < 3; ++i) {
        layer->addClumpModifier();
    }
    EXPECT_FLOAT_EQ(layer->clumpModifiers[0]->clumpsSpacing, 0.05f);
    EXPECT_FLOAT_EQ(layer->clumpModifiers[1]->clumpsSpacing, 0.025f);
    EXPECT_FLOAT_EQ(layer->clumpModifiers[2]->clumpsSpacing, 0.0125f);
    const std::string before = layer->clumpModifiers[0]->id;
    groom.duplicateLayer(0);
    ASSERT_EQ(groom.layers.size(), 2u);
    EXPECT_EQ(groom.activeLayerIndex, 1);
    EXPECT_NE(groom.layers[1]->id, layer->id);
    // Duplicating renews the source's clump id too, so that source and copy end up sharing one new
    // id, while the layers' own ids stay different.
    EXPECT_NE(layer->clumpModifiers[0]->id, before);
    EXPECT_EQ(layer->clumpModifiers[0]->id, groom.layers[1]->clumpModifiers[0]->id);
    EXPECT_TRUE(groom.layers[1]->clumpModifiers[0]->needsUpdate);
}

TEST(GroomData, BuffersAndUpdate) {
    GroomContainer groom;
    groom.invalidate();
    groom.update();
    EXPECT_TRUE(groom.needsUpdate) << "no grooms: nothing is rebuilt";
    groom.layers[0]->strandsGroomOneToOne.set(std::vector<StrandGroom>(100, StrandGroom::zero()));
    groom.update();
    EXPECT_FALSE(groom.needsUpdate);
    ASSERT_TRUE(groom.isFirstLayerStrandBufferInizialized());
    // 100 grooms in 8000 bytes means 80 bytes for each groom.
    EXPECT_EQ(groom.getLayerGroomBuffer(0).sizeBytes(), 8000u);
    groom.disposeBuffers();
    EXPECT_FALSE(groom.isFirstLayerStrandBufferInizialized());
}

TEST(GroomData, GroomValues) {
    StrandGroom erased = StrandGroom::zero();
    erased.isErased = 1.0f;
    erased.raise = 0.3f;
    // Clone drops the erased flag but keeps the styling values, whereas the struct round trip
    // below has to keep both.
    const StrandGroom clone = erased.Clone();
    EXPECT_EQ(clone.isErased, 0.0f);
    EXPECT_EQ(clone.raise, 0.3f);
    EXPECT_EQ(StrandGroom::convertFromStruct(StrandGroomStruct::convertToStruct(erased)), erased);

    PainterProperties brush;
    brush.clumpMaskIntensity = 0.25f;
    brush.painterMagnitudeIntensity = 0.75f;
    for (int type = 0; type < PAINT_TYPE_COUNT; ++type) {
        brush.type = type;
        EXPECT_EQ(brush.getMagnitudeIntensity(), type == 7 ? 0.25f : 0.75f);
    }
}

TEST(UndoRecorder, KeepsTenPositionsAndSkipsMissingLayers) {
    GroomContainer groom;
    UndoRecorder undo;
    for (int i = 0; i < 12; ++i) {
        undo.appendUndo(&groom);
    }
    // Twelve appends use keys 0 to 11. Keys 1 and 2 are dropped as the history grows, but the
    // entry at 0 survives.
    EXPECT_EQ(undo.undoIndex, 12);
    EXPECT_FALSE(undo.undoEntries.contains(1));
    EXPECT_FALSE(undo.undoEntries.contains(2));
    EXPECT_TRUE(undo.undoEntries.contains(0));
    EXPECT_TRUE(undo.undoEntries.contains(3));
    EXPECT_TRUE(undo.undoEntries.contains(11));

    undo.undoIndex = 4;
    undo.appendUndo(&groom);
    EXPECT_EQ(undo.undoIndex, 5);

    groom.layers[0]->id = "gone";
    undo.undoIndex = 4;
    undo.undoCallback(&groom); // the layer's id changed: skipped, nothing breaks
    EXPECT_TRUE(groom.layers[0]->strandsGroomOneToOne.empty());
}

TEST(UndoRecorder, AllLayersAtOnceRestoresEveryLayer) {
    GroomContainer groom;
    groom.addNewLayer();
    groom.addNewLayer();
    groom.painterProperties()->isGroomAllLayerAtOnce = true;
    for (const auto& layer : groom.layers) {
        layer->strandsGroomOneToOne.set(std::vector<StrandGroom>(3, StrandGroom::zero()));
    }
    UndoRecorder undo;
    undo.appendUndo(&groom);
    // One position holds a snapshot for each of the three layers, because the all-layers option
    // was on when it was recorded.
    EXPECT_EQ(undo.undoEntries[0].size(), 3u);
    for (const auto& layer : groom.layers) {
        layer->strandsGroomOneToOne.set(std::vector<StrandGroom>{});
    }
    undo.undoIndex = 0;
    undo.undoCallback(&groom);
    for (const auto& layer : groom.layers) {
        EXPECT_EQ(layer->strandsGroomOneToOne.size(), 3u);
    }
    EXPECT_TRUE(groom.needsUpdate);
}
