#include "engine/storage/Document.h"
#include "game/core/GameData.h"
#include "support/Process.h"
#include "support/TestWorld.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

using plumo::test::runProgram;

/// The balance of a fresh install.
constexpr float kFreshMoney = 7.5f;

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AutoPlay, PlaysTheFirstDayThroughPointerInputAndSavesTheTakings) {
    plumo::test::TempDir data;
    const auto r = runProgram("grooming-shop", {"--headless", "--autoplay", "--frames", "3000", "--data-dir",
                                                data.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The customer's pet is washed and dried, the customer pays and the day ends before the frame limit.
    const std::string lines[] = {"Main scene loaded.", "Clean up element: Wash", "Clean up element: Dry",
                                 "Autoplay: day 1 finished", "Grooming Shop stopped."};
    std::size_t at = 0;
    for (const std::string& line : lines) {
        at = r.output.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line << "\n" << r.output;
    }
    EXPECT_NE(readAll(data.path() / "analytics.jsonl").find("\"finished_grooming\""), std::string::npos);

    const auto save = engine::loadDocument(data.path() / "loc_gd_v2.dat", GameData::kDocumentType,
                                           GameData::kDocumentVersion);
    ASSERT_TRUE(save) << r.output;
    const auto game = GameData::FromDocument(save.value());
    ASSERT_TRUE(game);
    EXPECT_GT(game.value().money, kFreshMoney) << "the customer's money was banked";
}

} // namespace
