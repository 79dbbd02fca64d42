/*
 * Checks that integer preferences reach "preferences.json" and come back, and what happens when
 * the file cannot be read or written. Values are held in memory once loaded, so the tests switch
 * the global data folder to force a fresh read. A bad file without a backup gives the callers'
 * defaults and is kept under another name; a failed write is logged while the value stays usable
 * in memory.
 */
#include "TempFolder.h"
#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Preferences.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

/// Each test gets its own empty data folder.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override { DataFolder::set(folder.path()); }
    void TearDown() override { DataFolder::set({}); }

    /// Forces the store to read its file again by moving to another folder and back.
    void reload() {
        // `hasKey` has to be false here, or the values still come from memory and the reload
        // proves nothing. `other` lives until the end of the method, so the setting has moved back
        // before that folder is deleted.
        TempFolder other;
        DataFolder::set(other.path());
        EXPECT_FALSE(Preferences::hasKey("key_game_lvl"));
        DataFolder::set(folder.path());
    }

    TempFolder folder;
};

} // namespace

TEST_F(PreferencesTest, ValuesRoundTripThroughTheFile) {
    EXPECT_FALSE(Preferences::hasKey("key_game_lvl"));
    EXPECT_EQ(Preferences::getInt("key_game_lvl", 1), 1);

    Preferences::setInt("key_game_lvl", 4);
    // The smallest 32-bit integer is written as a subtraction because 2147483648 does not fit an
    // `int`, so its negation would have a wider type.
    Preferences::setInt("key_firstHS", -2147483647 - 1);
    Preferences::setInt("first_game", 2147483647);
    Preferences::setInt("gone", 9);
    Preferences::deleteKey("gone");

    auto json = nlohmann::json::parse(folder.contents("preferences.json"));
    // Compares the whole object, so a leftover "gone" would fail as well.
    EXPECT_EQ(json, (nlohmann::json{
                        {"key_game_lvl", 4}, {"key_firstHS", -2147483647 - 1}, {"first_game", 2147483647}}));

    reload();
    EXPECT_EQ(Preferences::getInt("key_game_lvl", 1), 4);
    EXPECT_EQ(Preferences::getInt("key_firstHS"), -2147483647 - 1);
    EXPECT_EQ(Preferences::getInt("first_game"), 2147483647);
    EXPECT_FALSE(Preferences::hasKey("gone"));

    Preferences::deleteAll();
    reload();
    EXPECT_FALSE(Preferences::hasKey("key_game_lvl"));
    EXPECT_THAT(folder.names(), ElementsAre("preferences.json", "preferences.json.backup"));
    // `deleteAll` has to reach the backup too. With the old values still in it, a later recovery
    // would bring deleted keys back.
    EXPECT_EQ(folder.contents("preferences.json.backup"), folder.contents("preferences.json"));
}

TEST_F(PreferencesTest, UnreadableFileIsSetAsideWithAWarningAndDefaultsAreUsed) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The two range cases lie one step outside 32 bits: 2147483648 is one above the largest value
    // and -2147483649 one below the smallest. A cast without a range check would turn them into
    // wrong numbers.
    const Case cases[] = {
        {"truncated", R"({"key_game_lvl": 4, "key_fir)"},
        {"empty", ""},
        {"not an object", R"([1, 2, 3])"},
        {"string value", R"({"key_game_lvl": "4"})"},
        {"fraction", R"({"key_game_lvl": 4.5})"},
        {"above int32", R"({"key_game_lvl": 2147483648})"},
        {"below int32", R"({"key_game_lvl": -2147483649})"},
        {"nested", R"({"key_game_lvl": {"a": 1}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder per case holds no backup from an earlier one, so there is nothing to
        // recover from and the default has to be used.
        TempFolder caseFolder;
        DataFolder::set(caseFolder.path());
        caseFolder.plant("preferences.json", c.bytes);

        LogCapture log;
        // The default 1 differs from the 4 in the bad files, so a value taken from a half-read
        // file would show.
        EXPECT_EQ(Preferences::getInt("key_game_lvl", 1), 1);
        EXPECT_FALSE(Preferences::hasKey("key_game_lvl"));

        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].level, LogLevel::Warning);
        EXPECT_THAT(log.entries()[0].text, HasSubstr((caseFolder / "preferences.json").string()));
        EXPECT_THAT(log.entries()[0].text, HasSubstr("preferences.json.corrupt"));
        // Reading does not create a new "preferences.json"; the first change below does.
        EXPECT_THAT(caseFolder.names(), ElementsAre("preferences.json.corrupt"));
        EXPECT_EQ(caseFolder.contents("preferences.json.corrupt"), c.bytes);

        // The next change writes a fresh, good file next to the kept bad one.
        Preferences::setInt("key_firstHS", 1);
        EXPECT_EQ(nlohmann::json::parse(caseFolder.contents("preferences.json")),
                  (nlohmann::json{{"key_firstHS", 1}}));
        EXPECT_EQ(caseFolder.contents("preferences.json.corrupt"), c.bytes);
        // Still one entry: the bad file was reported once, and neither the second query nor the
        // write adds a message.
        EXPECT_EQ(log.entries().size(), 1u);
    }
}

TEST_F(PreferencesTest, FailedWriteIsReportedAndTheValueStaysInMemory) {
    folder.plant("file", "");
    // A path below a plain file can hold nothing, so the write fails whatever rights the test runs
    // with.
    DataFolder::set(folder / "file");

    LogCapture log;
    Preferences::setInt("key_game_lvl", 3);
    EXPECT_EQ(Preferences::getInt("key_game_lvl"), 3);
    // The single entry is the error of the write. Finding no file to load under this path is not
    // reported.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::Error);
    EXPECT_THAT(log.entries()[0].text, HasSubstr("Cannot save the preferences"));
    EXPECT_THAT(log.entries()[0].text, HasSubstr("preferences.json"));
}
