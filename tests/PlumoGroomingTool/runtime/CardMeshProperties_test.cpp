/*
 * Checks the card settings: default shape, the pending row count kept beside the real one, the
 * remembered curve sum, and how Clone carries these over.
 */
#include "PlumoGroomingTool/runtime/CardMeshProperties.h"
#include "PlumoGroomingTool/runtime/Extensions.h"

#include <gtest/gtest.h>

namespace PlumoGroomingTool {
namespace {

TEST(CardMeshProperties, DefaultCardNarrowsToTheTip) {
    CardMeshProperties card;
    EXPECT_EQ(card.cardSubdivisionsX, 1);
    EXPECT_EQ(card.cardSubdivisionsY, 4);
    EXPECT_EQ(card.getCardMeshVerticesY(), 5);
    EXPECT_EQ(card.RedoWatcherCardSubdivisionsY, 0);
    ASSERT_EQ(card.shapeCurve.length(), 2);
    EXPECT_EQ(card.shapeCurve.keys()[1].inWeight, 0.05833334f);
    EXPECT_FLOAT_EQ(card.shapeCurve.evaluate(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(card.shapeCurve.evaluate(1.0f), 0.0f);
    EXPECT_GT(card.shapeCurve.evaluate(0.5f), 0.9f); // steep only near the tip
    EXPECT_FLOAT_EQ(card.moveCurve.evaluate(0.25f), 0.25f);
}

TEST(CardMeshProperties, PendingRowCount) {
    CardMeshProperties card;
    card.cardSubdivisionsY = 7;
    // This read fixes the pending value, so the later change to 2 no longer reaches it; only the
    // setter does.
    EXPECT_EQ(card.TempSubdivisionsY(), 7); // first read takes the row count
    card.cardSubdivisionsY = 2;
    EXPECT_EQ(card.TempSubdivisionsY(), 7);
    card.setTempSubdivisionsY(3);
    EXPECT_EQ(card.TempSubdivisionsY(), 3);
}

TEST(CardMeshProperties, IsSameCurveRemembersTheLastSum) {
    CardMeshProperties card;
    // With no sum remembered yet, the first one counts as the same. A differing sum returns false
    // once and is stored, so repeating it returns true.
    EXPECT_TRUE(card.isSameCurve(3.0f));
    EXPECT_FALSE(card.isSameCurve(4.0f));
    EXPECT_TRUE(card.isSameCurve(4.0f));
}

TEST(CardMeshProperties, CloneMovesTheRowCountIntoThePendingValue) {
    CardMeshProperties card;
    card.cardSubdivisionsX = 2;
    card.cardSubdivisionsY = 6;
    card.shapeCurve = engine::AnimationCurve::linear(0.0f, 0.5f, 1.0f, 0.25f);
    // Called for its side effect of storing the curve's sum before the clone.
    card.isSameCurve(Extensions::getCurveSum(card.shapeCurve));

    CardMeshProperties copy = card.Clone();
    EXPECT_EQ(copy.cardSubdivisionsX, 2);
    // The copy's own row count is back at the default 4, while the source's 6 waits in the pending
    // value.
    EXPECT_EQ(copy.cardSubdivisionsY, 4);
    EXPECT_EQ(copy.TempSubdivisionsY(), 6);
    EXPECT_FLOAT_EQ(copy.shapeCurve.evaluate(0.0f), 0.5f);
    EXPECT_TRUE(copy.isSameCurve(Extensions::getCurveSum(card.shapeCurve))); // fingerprint came along

    card.shapeCurve.addKey({0.5f, 9.0f});
    EXPECT_EQ(copy.shapeCurve.length(), 2); // the copy's curve is its own
}

} // namespace
} // namespace PlumoGroomingTool
