#include "engine/storage/Document.h"
#include "game/core/GameData.h"
#include "support/Process.h"
#include "support/TestWorld.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using plumo::test::runProgram;

/// The balance of a fresh install.
constexpr float kFreshMoney = 7.5f;

/// Plays one day by itself in `data`, with a tenth of the pets' fur (enough to play through, cheap for CI);
/// fails the test unless it ends cleanly after `lines`, in order.
void playDay(const plumo::test::TempDir& data, const std::vector<std::string>& lines) {
    const auto r = runProgram("grooming-shop", {"--headless", "--autoplay", "--frames", "4000",
                                                "--fur-detail", "0.1", "--data-dir", data.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::size_t at = 0;
    for (const std::string& line : lines) {
        at = r.output.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line << "\n" << r.output;
    }
    EXPECT_NE(r.output.find("Grooming Shop stopped.", at), std::string::npos) << r.output;
}

/// The balance in the save file, or 0 (with a failure) without a readable save.
float savedMoney(const plumo::test::TempDir& data) {
    const auto save = engine::loadDocument(data.path() / "loc_gd_v2.dat", GameData::kDocumentType,
                                           GameData::kDocumentVersion);
    if (!save) {
        ADD_FAILURE() << "no save was written at quit";
        return 0.0f;
    }
    const auto game = GameData::FromDocument(save.value());
    EXPECT_TRUE(game) << "the save holds the game's data";
    return game ? game.value().money : 0.0f;
}

/// Grooming requests finished so far, as reported to analytics.
int finishedRequests(const plumo::test::TempDir& data) {
    std::ifstream in(data.path() / "analytics.jsonl");
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        count += line.find("\"finished_grooming\"") != std::string::npos ? 1 : 0;
    }
    return count;
}

TEST(AutoPlay, PlaysDaysThroughPointerInputAndSavesTheTakings) {
    plumo::test::TempDir data;
    // Day 1: one customer, whose pet is washed, dried and painted; the customer pays and the day ends
    // before the frame limit.
    playDay(data, {"Main scene loaded.", "Clean up element: Wash", "Clean up element: Dry", "Select color: 0",
                   "Clean up element: Brush", "Autoplay: day 1 finished"});
    EXPECT_EQ(finishedRequests(data), 1);
    const float afterFirstDay = savedMoney(data);
    EXPECT_GT(afterFirstDay, kFreshMoney) << "the customer's money was banked";

    // Day 2 goes on from the save with two customers.
    playDay(data, {"Main scene loaded.", "Autoplay: day 2 finished"});
    EXPECT_EQ(finishedRequests(data), 3);
    EXPECT_GT(savedMoney(data), afterFirstDay);
}

} // namespace
