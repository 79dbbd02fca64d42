/*
 * Runs the levels manager through whole shop days and checks which level, requests and customers a
 * day gets, how it ends and what it leaves for the next. A test writes the shop settings and
 * stored preferences first, opens the day with openDay, then reads the manager's public state, the
 * log and the recorded events. Where the outcome matters, playDay plays the day with a given
 * progress per grooming step. Days are linked through the preferences: finishing one raises the
 * stored day and level index, which the next opening reads.
 */
#include "engine/storage/Document.h"
#include "engine/storage/Preferences.h"
#include "game/ShopWorld.h"
#include "game/core/GameData.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <set>

using engine::Preferences;

namespace {

using LevelsManagerTest = ShopWorld;

// No preference is written here, so the three days follow one another only through what playing
// each of them stores. The two figures take turns, so the third request of day 3 goes back to
// Customer 1.
TEST_F(LevelsManagerTest, AFreshInstallPlaysOneTwoThreeRequestsWithTheFiguresInRotation) {
    struct Day {
        std::vector<std::string> requests;
        std::vector<std::string> customers;
    };
    const Day days[] = {
        {{"pet 0 request 0"}, {"Customer 1"}},
        {{"pet 0 request 1", "pet 0 request 2"}, {"Customer 1", "Customer 2"}},
        {{"pet 0 request 4", "pet 0 request 3", "pet 0 request 0"},
         {"Customer 1", "Customer 2", "Customer 1"}},
    };
    // The day number starts at 1 and the table at 0: day 2 is compared with days[1].
    for (int day = 1; day <= 3; ++day) {
        openDay();
        EXPECT_EQ(levels().currentLevel(), day);
        EXPECT_EQ(levels().currentLevelTMP->text, fmt::format("DAY {}", day));
        EXPECT_TRUE(levels().isInShopScene);
        EXPECT_TRUE(levels().currentShop->gameObject().activeSelf());
        EXPECT_FALSE(levels().currentLevelModel->obj->activeSelf());
        EXPECT_EQ(dayRequests(), days[day - 1].requests) << "day " << day;
        EXPECT_EQ(playDay(0.75f), days[day - 1].customers) << "day " << day;
        EXPECT_EQ(GameManager::instance()->gameState(), GameState::GameFinished);
    }
    // The flag must be set once the third day is done. Tests of later days write it themselves to
    // leave these opening days behind.
    EXPECT_EQ(Preferences::getInt("key_onboarding_levels"), 1);
    EXPECT_TRUE(quiet());
}

TEST_F(LevelsManagerTest, TheDayEndReportsItsScoreAndStoresTheProgress) {
    struct Case {
        float stepProgress;
        const char* status;
        int score;
        int storedIndex;
        bool finishedAll;
    };
    const Case cases[] = {
        {0.75f, "Complete", 7, 0, false}, // day score 0.75 of three steps at 0.75
        {0.25f, "Fail", 2, 2, false},     // 0.25 is not above the customer's 0.4
        {0.003f, "Fail", 0, 3, true},     // a total below 0.01 scores 0; the last template was played
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Wiping the preferences puts each case back on day 1, which is why level_1 and a stored
        // day of 2 are expected every time. The level index has to be written after the wipe.
        Preferences::deleteAll();
        Preferences::setInt("key_game_lvl_index", c.storedIndex);
        // Drops the events of the previous case, so that the three expected below belong to this
        // day alone.
        std::filesystem::remove(engine::Analytics::file());
        openDay();
        EXPECT_EQ(levels().currentLevelModel->obj->name(), fmt::format("Level {}", c.storedIndex));
        playDay(c.stepProgress);

        const auto recorded = events();
        ASSERT_EQ(recorded.size(), 3u) << "case " << i;
        EXPECT_EQ(recorded[0]["status"], "Start");
        EXPECT_EQ(recorded[0]["level"], "level_1");
        EXPECT_EQ(recorded[1]["id"], "finished_grooming");
        EXPECT_EQ(recorded[1]["fields"]["groom_name"], "pet 0 request 0");
        EXPECT_EQ(recorded[2]["event"], "progression");
        EXPECT_EQ(recorded[2]["status"], c.status) << "case " << i;
        EXPECT_EQ(recorded[2]["level"], "level_1");
        EXPECT_EQ(recorded[2]["score"], c.score) << "case " << i;
        EXPECT_EQ(Preferences::getInt("key_game_lvl"), 2);
        EXPECT_EQ(Preferences::getInt("key_game_lvl_index"), c.storedIndex + 1);
        EXPECT_EQ(Preferences::getInt("key_finished_all_levels"), c.finishedAll ? 1 : 0) << "case " << i;
        EXPECT_EQ(levels().currentLevelTMP->text, "DAY 1") << "the label keeps the day that was played";
    }
    EXPECT_TRUE(quiet());
}

// With the finished flag set, the stored index 9 is not used, although only six templates exist,
// and no warning is logged for it. Days are drawn from index 3 upwards instead, which leaves
// levels 3, 4 and 5.
TEST_F(LevelsManagerTest, OnceAllTemplatesWerePlayedDaysPickFromTheStartingIndexUnlessOverridden) {
    shop.levelTemplates = 6;
    Preferences::setInt("key_finished_all_levels", 1);
    Preferences::setInt("key_game_lvl_index", 9);
    std::set<std::string> played;
    // The comparison after the loop is exact, so the openings must bring up each of the three
    // levels at least once as well as no other.
    for (int day = 0; day < 20; ++day) {
        openDay();
        played.insert(levels().currentLevelModel->obj->name());
    }
    EXPECT_EQ(played, (std::set<std::string>{"Level 3", "Level 4", "Level 5"}));

    // The override wins over the draw, even with an index below the range that the draw uses.
    shop.overrideCurrentLevel = 1;
    openDay();
    EXPECT_EQ(levels().currentLevelModel->obj->name(), "Level 1");
    EXPECT_TRUE(quiet());
}

// requestTemplates holds the number of templates by pet, so {1, 5} with only pet 0 in use leaves
// one template for three draws: the first is new, the other two repeat it, and 3 - 2 = 1 distinct
// name remains.
TEST_F(LevelsManagerTest, LaterDaysDrawThreeRequestsRepeatingOnlyWhenTheyMust) {
    struct Case {
        std::vector<std::int32_t> petsToUse;
        std::vector<int> requestTemplates;
        int repeats; // draws that found no new request after 11 redraws
    };
    const Case cases[] = {
        {{0}, {5, 5}, 0},
        {{0}, {1, 5}, 2},
        {{1, 0}, {5, 5}, 0},
    };
    for (const Case& c : cases) {
        shop.petsToUse = c.petsToUse;
        shop.requestTemplates = c.requestTemplates;
        // Day 4 with the onboarding flag set is past the opening days, so the requests are drawn.
        // Both values are written again for each case.
        Preferences::setInt("key_game_lvl", 4);
        Preferences::setInt("key_onboarding_levels", 1);
        log.clear();
        openDay();

        EXPECT_EQ(levels().currentLevelTotalGroomRequests, 3);
        const auto names = dayRequests();
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 3u - c.repeats);
        // Requests are grouped by pet, not listed one by one: in the last case two entries share
        // the three requests.
        EXPECT_EQ(levels().currentGroomRequests.size(), c.petsToUse.size()) << "one entry per pet drawn";
        for (const PetGroomRequests& entry : levels().currentGroomRequests) {
            for (const auto& request : entry.groomRequestModels) {
                EXPECT_EQ(request->petID, entry.petID);
                EXPECT_FALSE(request->isCompleted);
            }
        }
        EXPECT_EQ(log.count("Couldn't find a unique Groom Request! Do we have enough models?"), c.repeats);
    }
}

// Pet 1 has no templates, so each of the three draws logs a message and adds nothing. The empty
// day still counts as played: it fails with score 0 and the stored day goes from 4 to 5.
TEST_F(LevelsManagerTest, DrawsWithoutTemplatesAreSkippedAndADayWithoutRequestsEndsAtOnce) {
    shop.petsToUse = {1};
    shop.requestTemplates = {5, 0};
    Preferences::setInt("key_game_lvl", 4);
    Preferences::setInt("key_onboarding_levels", 1);
    openDay();
    EXPECT_EQ(log.count("Couldn't find grooming requests for this pet: 1"), 3);
    EXPECT_TRUE(levels().currentGroomRequests.empty());
    EXPECT_EQ(levels().currentLevelTotalGroomRequests, 0);
    EXPECT_TRUE(levels().finishedCurrentLevel) << "the first customer's call ends the day";
    const auto recorded = events();
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.back()["status"], "Fail");
    EXPECT_EQ(recorded.back()["score"], 0);
    EXPECT_EQ(Preferences::getInt("key_game_lvl"), 5);

    levels().WalkNPCIn();
    EXPECT_EQ(Preferences::getInt("key_game_lvl"), 5) << "calls after the end of the day are ignored";

    // Now a draw may pick either pet, so the number of requests varies and the checks are written
    // relative to it.
    shop.petsToUse = {0, 1};
    openDay();
    for (const std::string& name : dayRequests()) {
        EXPECT_TRUE(name.starts_with("pet 0")) << name;
    }
    EXPECT_EQ(levels().currentLevelTotalGroomRequests, static_cast<int>(dayRequests().size()));
    // The log was not cleared, so the 3 failures of the first day are still counted. If two draws
    // of the second day pick pet 0, its total is 2 and the count is 3 + 3 - 2 = 4.
    EXPECT_EQ(log.count("Couldn't find grooming requests for this pet: 1"),
              3 + 3 - levels().currentLevelTotalGroomRequests);
}

// An override that fits no template is an error and leaves the day without a level; it is not
// replaced by level 0, as a stored index is.
TEST_F(LevelsManagerTest, WithoutAPlayableLevelTheGroomingAreaStaysShut) {
    shop.levelTemplates = 2;
    shop.overrideCurrentLevel = 5;
    openDay();
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "Level not found at index: 5"));
    EXPECT_FALSE(levels().currentLevelModel.has_value());
    EXPECT_TRUE(levels().finishedCurrentLevel);
    // None of these calls may open the grooming area or fail without a level. The second that
    // follows outlasts the half-second opening delay, so a transition scheduled by mistake would
    // show.
    levels().StartGroomingProcess();
    levels().MoveToNextGroomingProcess();
    levels().TriggerWashingPet();
    levels().RotateShopsGroomingChair(true);
    runSeconds(1.0f);
    EXPECT_TRUE(levels().isInShopScene);
    EXPECT_FALSE(levels().isTransitioningToGroomingProcess);
    EXPECT_FLOAT_EQ(levels().GetProgressTargetForProcess(GroomingElementType::Dry), 5.0f);
    EXPECT_FALSE(levels().GetCurrentLevelsMovingSpline(GroomingElementType::Wash).has_value());
    EXPECT_FALSE(levels().GetCurrentLevelGroomingPivot());
}

// The opening is a toggle after a delay, so a repeated start request must neither restart the
// delay nor schedule a second toggle, which would lead back to the shop.
TEST_F(LevelsManagerTest, TheGroomingAreaOpensHalfASecondAfterTheFirstStartRequest) {
    openDay();
    ASSERT_TRUE(runUntil(requestShown));
    levels().StartGroomingProcess();
    EXPECT_FALSE(MenuManager::instance()->speakBubbleHolder->activeSelf());
    EXPECT_TRUE(MenuManager::instance()->transitionOverlayPanel->activeSelf());
    runSeconds(0.3f);
    levels().StartGroomingProcess();
    EXPECT_TRUE(levels().isInShopScene);
    // 0.55 s after the first request but only 0.25 s after the second: a restarted delay would not
    // have run out yet.
    runSeconds(0.25f);
    EXPECT_FALSE(levels().isInShopScene) << "the first request's toggle";
    EXPECT_FALSE(levels().isTransitioningToGroomingProcess);
    EXPECT_EQ(GameManager::instance()->gameState(), GameState::Started);
    EXPECT_FALSE(levels().currentNPCController->gameObject().activeSelf()) << "the customer waits hidden";
    EXPECT_FALSE(levels().currentShop->gameObject().activeSelf());
    EXPECT_TRUE(levels().currentLevelModel->obj->activeSelf());
    runSeconds(0.5f);
    EXPECT_FALSE(levels().isInShopScene) << "the second request scheduled nothing";

    EXPECT_FLOAT_EQ(levels().GetProgressTargetForProcess(GroomingElementType::Scissors), 4.0f);
    const auto paths = levels().GetCurrentLevelsMovingSpline(GroomingElementType::Wash);
    ASSERT_TRUE(paths.has_value());
    EXPECT_EQ(paths->movementSpline_Horizontal->name(), "Wash path");
    EXPECT_FALSE(levels().GetCurrentLevelsMovingSpline(GroomingElementType::Brush).has_value());
    EXPECT_TRUE(quiet());
}

// With two templates the valid indexes are 0 and 1, so 2 is the first one past the end. The
// finished flag is not set here, so the index is repaired with a warning.
TEST_F(LevelsManagerTest, AStoredLevelPositionThatFitsNoTemplateStartsAgainFromTheFirst) {
    shop.levelTemplates = 2;
    for (const int stored : {2, 99, -1}) {
        log.clear();
        Preferences::setInt("key_game_lvl_index", stored);
        openDay();
        EXPECT_TRUE(log.contains(
            engine::LogLevel::Warning,
            fmt::format("Level not found at index: {0}; playing the level at index 0.", stored)));
        ASSERT_TRUE(levels().currentLevelModel.has_value()) << stored;
        EXPECT_EQ(levels().currentLevelModel->obj->name(), "Level 0");
        // The repaired index is stored on opening, before the day is played.
        EXPECT_EQ(Preferences::getInt("key_game_lvl_index"), 0);
        playDay(0.75f);
        EXPECT_EQ(Preferences::getInt("key_game_lvl_index"), 1) << "the day was played and stored";
    }
}

// The repaired day is the stored level index plus one, for example 4 + 1 = 5. A negative index
// gives day 1, and so does the largest one, where adding one would overflow. The largest day
// number is itself out of range, as no day could follow it.
TEST_F(LevelsManagerTest, AStoredDayOutOfRangeIsRepairedFromTheDaysPlayed) {
    struct Case {
        std::int32_t day, played, repaired;
    };
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    for (const Case c : {Case{std::numeric_limits<std::int32_t>::min(), 4, 5}, Case{0, 0, 1}, Case{-7, 2, 3},
                         Case{kMax, 6, 7}, Case{-1, -3, 1}, Case{0, kMax, 1}}) {
        log.clear();
        Preferences::setInt("key_game_lvl", c.day);
        Preferences::setInt("key_game_lvl_index", c.played);
        openDay();
        EXPECT_TRUE(
            log.contains(engine::LogLevel::Warning,
                         fmt::format("Day {0} is not a day number; playing day {1}.", c.day, c.repaired)))
            << c.day;
        EXPECT_EQ(levels().currentLevel(), c.repaired);
        EXPECT_EQ(Preferences::getInt("key_game_lvl"), c.repaired) << "the repair is stored";
        EXPECT_EQ(levels().currentLevelTMP->text, fmt::format("DAY {0}", c.repaired));
    }
    // Only the last case is played: its day was repaired to 1, so 2 is stored afterwards.
    playDay(0.75f);
    EXPECT_EQ(Preferences::getInt("key_game_lvl"), 2) << "the repaired day is played and counted";
    EXPECT_GT(MoneyManager::instance()->currentMoney(), 7.5f) << "the repaired day pays";
}

// The till starts at 7.5 and carries over from day to day. After each day the save file must
// already hold the same money as the manager, next to the raised day number, with no journal left
// behind.
TEST_F(LevelsManagerTest, EveryDayStoresItsProgressAndItsTakingsTogetherAndTheNextDayKeepsThem) {
    const auto saveFile = data.path() / "loc_gd_v2.dat";
    float till = 7.5f;
    for (int day = 1; day <= 3; ++day) {
        openDay();
        runFrames(1);
        EXPECT_FLOAT_EQ(MoneyManager::instance()->currentMoney(), till)
            << "day " << day << " starts with every coin";
        playDay(0.75f);
        // Read again after each day, so the next opening is compared with what this day ended
        // with.
        till = MoneyManager::instance()->currentMoney();
        EXPECT_GT(till, 7.5f) << "day " << day;

        const auto save = engine::loadDocument(saveFile, GameData::kDocumentType, GameData::kDocumentVersion);
        ASSERT_TRUE(save) << save.error();
        EXPECT_FLOAT_EQ(GameData::FromDocument(save.value()).value().money, till) << "day " << day;
        EXPECT_EQ(Preferences::getInt("key_game_lvl"), day + 1);
        EXPECT_FALSE(std::filesystem::exists(data.path() / "commit.journal"));
    }
}

} // namespace
