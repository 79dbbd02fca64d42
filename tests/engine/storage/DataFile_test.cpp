/*
 * Checks how a stored file survives damage and how bad contents are kept from being stored. The
 * tests write good values, spoil the file or its backup from outside, then set the data folder
 * again, which makes the next read go to disk as after a restart. The expected path is: refuse the
 * file, set it aside under a ".corrupt" name, restore it from the backup, and treat it as missing
 * if the backup fails too. The last test uses `DataFile` directly, with its own size limit and
 * content check.
 */
#include "TempFolder.h"
#include "engine/core/Log.h"
#include "engine/storage/DataFile.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Preferences.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

using namespace engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

Bytes bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

/// Each test gets its own empty data folder.
class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override { DataFolder::set(folder.path()); }
    void TearDown() override { DataFolder::set({}); }

    // Built before `SetUp` and destroyed after `TearDown`, so the global setting is cleared while
    // the folder still exists.
    TempFolder folder;
};

/// Ways a file gets damaged, from outside the game.
struct Damage {
    const char* what;
    std::function<void(const std::filesystem::path&)> apply;
};

// Each entry starts from a good file. Some need a particular check to be caught: "another kind" is
// valid JSON but an array, "too large" is a valid empty object behind 100,000 spaces and can be
// refused for its size alone, and a blocking open of the pipe would hang the test.
const Damage kDamage[] = {
    {"empty", [](const auto& file) { std::ofstream(file, std::ios::trunc); }},
    {"cut off",
     [](const auto& file) { std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2); }},
    {"garbage", [](const auto& file) { std::ofstream(file, std::ios::binary) << "\x9f\xff garbage \x01"; }},
    {"another kind", [](const auto& file) { std::ofstream(file) << R"(["key_game_lvl", 4])"; }},
    {"a bad value", [](const auto& file) { std::ofstream(file) << R"({"key_game_lvl": 1e400})"; }},
    {"too large", [](const auto& file) { std::ofstream(file) << std::string(100'000, ' ') << "{}"; }},
    {"a folder",
     [](const auto& file) {
         std::filesystem::remove(file);
         std::filesystem::create_directories(file / "inside");
     }},
    {"a pipe no one writes to",
     [](const auto& file) {
         std::filesystem::remove(file);
         ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
     }},
    {"missing", [](const auto& file) { std::filesystem::remove(file); }},
};

} // namespace

TEST_F(DataFileTest, ADamagedFileIsRecoveredFromItsBackupWithAWarning) {
    const auto file = folder / "preferences.json";
    for (const Damage& damage : kDamage) {
        SCOPED_TRACE(damage.what);
        std::filesystem::remove_all(file);
        // Frees the plain ".corrupt" name. A leftover from the previous case would satisfy the
        // check at the end of the loop, even for "missing", where nothing is there to be set
        // aside.
        std::filesystem::remove_all(folder / "preferences.json.corrupt");
        DataFolder::set(folder.path());
        Preferences::setInt("key_game_lvl", 4);
        Preferences::setInt("key_game_lvl_index", 3);
        const std::string good = folder.contents("preferences.json");
        // The recovery below can give back the newest values just because the backup already
        // equals the file after the second `setInt`.
        ASSERT_EQ(folder.contents("preferences.json.backup"), good);

        damage.apply(file);
        DataFolder::set(folder.path()); // as the next start
        // Captures from here on, so messages from preparing the case are not counted. The first
        // `getInt` loads and repairs the file; the second uses the loaded values, which keeps the
        // count at one.
        LogCapture log;
        EXPECT_EQ(Preferences::getInt("key_game_lvl"), 4);
        EXPECT_EQ(Preferences::getInt("key_game_lvl_index"), 3);
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].level, LogLevel::Warning);
        EXPECT_THAT(log.entries()[0].text, HasSubstr("recovered its last good copy from " +
                                                     (folder / "preferences.json.backup").string()));
        EXPECT_EQ(folder.contents("preferences.json"), good) << "the file is whole again";
        const bool wasThere = std::string(damage.what) != "missing";
        EXPECT_EQ(std::filesystem::exists(folder / "preferences.json.corrupt"), wasThere)
            << "the damaged file is kept";
    }
}

TEST_F(DataFileTest, ABackupThatIsDamagedTooIsSetAsideAndTheFileTreatedAsMissing) {
    Preferences::setInt("key_game_lvl", 4);
    folder.plant("preferences.json", "{");
    folder.plant("preferences.json.backup", "");
    DataFolder::set(folder.path());
    LogCapture log;
    EXPECT_FALSE(Preferences::hasKey("key_game_lvl"));
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_THAT(log.entries()[1].text, HasSubstr("treated as missing"));
    // Both bad files are kept under their own names, and reading alone creates no new
    // "preferences.json".
    EXPECT_THAT(folder.names(), ElementsAre("preferences.json.backup.corrupt", "preferences.json.corrupt"));

    // A damaged backup beside a good file changes nothing until the next write replaces it.
    Preferences::setInt("key_game_lvl", 5);
    folder.plant("preferences.json.backup", "garbage");
    DataFolder::set(folder.path());
    EXPECT_EQ(Preferences::getInt("key_game_lvl"), 5);
    Preferences::setInt("key_game_lvl", 6);
    EXPECT_EQ(folder.contents("preferences.json.backup"), folder.contents("preferences.json"));

    // Nor does a folder in the backup's place, which no file could replace.
    std::filesystem::remove(folder / "preferences.json.backup");
    std::filesystem::create_directories(folder / "preferences.json.backup" / "inside");
    Preferences::setInt("key_game_lvl", 7);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "preferences.json.backup"));
    EXPECT_EQ(folder.contents("preferences.json.backup"), folder.contents("preferences.json"));
    // The number 1 is added because "preferences.json.backup.corrupt" is still there from the
    // first part of the test. The folder is moved with its contents, not deleted.
    EXPECT_TRUE(std::filesystem::is_directory(folder / "preferences.json.backup.corrupt.1" / "inside"));
}

TEST_F(DataFileTest, ContentsItsReaderRefusesAreNeitherWrittenNorCommitted) {
    // Allows at most 16 bytes and wants a leading 'T'. Emptiness is tested first, since `bytes[0]`
    // of an empty span is undefined.
    DataFile::define("tally.txt", {16, [](std::span<const std::uint8_t> bytes, const std::string& name) {
                                       return !bytes.empty() && bytes[0] == 'T'
                                                  ? Status()
                                                  : Status::failure(StorageError::Unreadable,
                                                                    name + " is no tally");
                                   }});
    const auto file = folder / "tally.txt";
    ASSERT_TRUE(DataFile::write(file, bytesOf("T 1")));
    // The first two fail the check of the first byte. The third starts with 'T' and has 31 bytes,
    // so the limit of 16 is what refuses it.
    for (const std::string bad : {"", "X 1", "T but longer than sixteen bytes"}) {
        const auto refused = DataFile::write(file, bytesOf(bad));
        EXPECT_FALSE(refused) << bad;
        // A refused write is reported as `WriteFailed`, although the check itself answers
        // `Unreadable`.
        EXPECT_EQ(refused.kind(), StorageError::WriteFailed);
    }
    EXPECT_EQ(folder.contents("tally.txt"), "T 1");
    EXPECT_EQ(folder.contents("tally.txt.backup"), "T 1");
    const auto read = DataFile::read(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value(), bytesOf("T 1"));
    EXPECT_EQ(DataFile::read(folder / "absent.txt").kind(), StorageError::Missing);
}
