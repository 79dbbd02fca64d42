/*
 * Checks that a group of file changes lands as a whole or can be completed later. The tests queue
 * contents with `replace`, run `apply` in a temporary folder and compare the bytes and names found
 * there. A commit that stops halfway leaves a journal, which `Commit::recover` or the next use of
 * the data folder carries out; a journal that cannot be decoded, or that holds refused contents,
 * is renamed instead. The last test also changes the global data folder and has to reset it.
 */
#include "TempFolder.h"
#include "engine/core/Log.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/Commit.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Document.h"
#include "engine/storage/Preferences.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

Bytes bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

} // namespace

// Queues "a.dat" twice: the later contents win. The backup holds "new a" too, so a backup is a
// second copy of the newest contents and not of the ones they replaced.
TEST(Commit, WritesEveryFileAndLeavesNoJournal) {
    TempFolder folder;
    folder.plant("a.dat", "old a");
    Commit commit(folder.path());
    commit.replace("a.dat", bytesOf("first"));
    commit.replace("b.dat", bytesOf("new b"));
    commit.replace("a.dat", bytesOf("new a"));
    ASSERT_TRUE(commit.apply());
    EXPECT_EQ(folder.contents("a.dat"), "new a");
    EXPECT_EQ(folder.contents("b.dat"), "new b");
    EXPECT_EQ(folder.contents("a.dat.backup"), "new a");
    EXPECT_THAT(folder.names(), ElementsAre("a.dat", "a.dat.backup", "b.dat", "b.dat.backup"));
}

TEST(Commit, ACommitCutOffAfterItsFirstFileIsCompletedOnTheNextStart) {
    TempFolder folder;
    folder.plant("a.dat", "old a");
    // b.dat cannot be replaced while a folder of that name holds a file: the commit stops after a.dat,
    // as a crash there would.
    std::filesystem::create_directories(folder.path() / "b.dat" / "blocker");
    Commit commit(folder.path());
    commit.replace("a.dat", bytesOf("new a"));
    commit.replace("b.dat", bytesOf("new b"));
    ASSERT_FALSE(commit.apply());
    EXPECT_EQ(folder.contents("a.dat"), "new a");
    // The journal has to outlive the failed commit, because nothing else on disk holds "new b".
    ASSERT_TRUE(std::filesystem::exists(folder / std::string(Commit::kJournalName)));

    std::filesystem::remove_all(folder.path() / "b.dat");
    Commit::recover(folder.path());
    EXPECT_EQ(folder.contents("a.dat"), "new a");
    EXPECT_EQ(folder.contents("b.dat"), "new b");
    EXPECT_THAT(folder.names(), ElementsAre("a.dat", "a.dat.backup", "b.dat", "b.dat.backup"));
}

TEST(Commit, ABrokenJournalIsSetAsideAndChangesNothing) {
    TempFolder folder;
    folder.plant("a.dat", "old a");
    folder.plant(std::string(Commit::kJournalName), "\x9f\x9f\x9f");
    Commit::recover(folder.path());
    EXPECT_EQ(folder.contents("a.dat"), "old a");
    EXPECT_THAT(folder.names(), ElementsAre("a.dat", "commit.journal.corrupt"));
}

TEST(Commit, AJournalWithContentsTheirReaderRefusesIsSetAsideAndTheFilesKept) {
    TempFolder folder;
    const std::string good = R"({"key_game_lvl": 5})";
    folder.plant("preferences.json", good);
    folder.plant("a.dat", "old a");
    const auto journal = [&](const std::string& preferences) {
        auto entries = nlohmann::json::array();
        // "a.dat" goes in ahead of the preferences: a recovery that checked an entry just before
        // writing it would already have changed this file on meeting the bad one.
        entries.push_back({{"file", "a.dat"}, {"bytes", nlohmann::json::binary(bytesOf("new a"))}});
        entries.push_back(
            {{"file", "preferences.json"}, {"bytes", nlohmann::json::binary(bytesOf(preferences))}});
        ASSERT_TRUE(saveDocument(folder / std::string(Commit::kJournalName), {"Commit", 1, entries}));
    };
    journal(R"({"key_game_lvl": 6.5})");
    LogCapture log;
    Commit::recover(folder.path());
    EXPECT_EQ(folder.contents("a.dat"), "old a") << "no file of the journal is written";
    EXPECT_EQ(folder.contents("preferences.json"), good);
    EXPECT_THAT(folder.names(), ElementsAre("a.dat", "commit.journal.corrupt", "preferences.json"));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_THAT(log.entries()[0].text, HasSubstr("not a 32-bit integer"));

    // The same journal with 6 in place of 6.5 goes through, so the value alone caused the refusal
    // above.
    journal(R"({"key_game_lvl": 6})");
    Commit::recover(folder.path());
    EXPECT_EQ(folder.contents("a.dat"), "new a");
    EXPECT_EQ(folder.contents("preferences.json"), R"({"key_game_lvl": 6})");
}

TEST(Commit, ContentsTheirReaderRefusesAreNotCommitted) {
    TempFolder folder;
    folder.plant("preferences.json", "{}");
    Commit commit(folder.path());
    commit.replace("a.dat", bytesOf("new a"));
    // An array is valid JSON but no set of preferences. The refusal comes before anything stays on
    // disk: neither "a.dat", queued first, nor a journal is in the folder afterwards.
    commit.replace("preferences.json", bytesOf("[]"));
    EXPECT_FALSE(commit.apply());
    EXPECT_THAT(folder.names(), ElementsAre("preferences.json"));
}

TEST(Commit, TheFirstUseOfADataFolderCompletesCommitsAndClearsStaleTemporaries) {
    TempFolder folder;
    std::filesystem::create_directories(folder.path() / "b.dat" / "blocker");
    DataFolder::set(folder.path());
    Commit commit(folder.path());
    Preferences::setInt("key", 7, commit);
    commit.replace("b.dat", bytesOf("new b"));
    EXPECT_EQ(Preferences::getInt("key"), 7) << "the value holds at once";
    ASSERT_FALSE(commit.apply());
    std::filesystem::remove_all(folder.path() / "b.dat");
    // With the main file gone, the 7 expected below has to come from what the commit left beside
    // it.
    std::filesystem::remove(folder.path() / "preferences.json");

    // Left by writers that no longer run (no process has such an id), by this process, and an unrelated
    // hidden file.
    folder.plant(".loc_gd_v2.dat.2147483000-3.tmp", "half");
    // The name carries the id of the running process, so the file may still be in use. The
    // clean-up keeps it and removes the one with the id 2147483000.
    const std::string own = ".preferences.json." + std::to_string(::getpid()) + "-0.tmp";
    folder.plant(own, "in flight");
    folder.plant(".keep", "");

    DataFolder::set(folder.path()); // as a new start would
    // This read comes before the file checks, since the first use of the folder may be what
    // completes the commit.
    EXPECT_EQ(Preferences::getInt("key"), 7);
    EXPECT_EQ(folder.contents("b.dat"), "new b");
    EXPECT_THAT(folder.names(), ElementsAre(".keep", own, "b.dat", "b.dat.backup", "preferences.json",
                                            "preferences.json.backup"));
    // The setting outlives the test, while the folder itself is deleted with `folder`.
    DataFolder::set({});
}
