/*
 * Exercises whole-file writes, reads and the moving aside of bad files on a real disk. Each test
 * builds its own TempFolder, acts through AtomicFile or setAside, and then compares the folder's
 * sorted names and raw bytes. A temporary file left behind would therefore show up as an
 * additional name. Failures are checked by their kind or by a fragment of the message, usually the
 * file name.
 */
#include "TempFolder.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/SetAside.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(AtomicFile, WriteReplacesContentAndLeavesNoTemporaryFile) {
    TempFolder folder;
    auto file = folder / "save.dat";
    // The first text is longer than the second, so a write over the old bytes without cutting them
    // off would leave a tail after "second".
    ASSERT_TRUE(AtomicFile::write(file, "first, longer contents"));
    ASSERT_TRUE(AtomicFile::write(file, "second"));

    auto bytes = AtomicFile::read(file);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "second");
    EXPECT_THAT(folder.names(), ElementsAre("save.dat"));
}

TEST(AtomicFile, WriteCreatesMissingFoldersAndKeepsBinaryBytes) {
    TempFolder folder;
    auto file = folder.path() / "a" / "b" / "blob.bin";
    // A zero byte would end a C string early, and 10 and 13 are bytes that a text-mode stream may
    // translate.
    const Bytes bytes = {0, 255, 10, 13, 0, 7};
    ASSERT_TRUE(AtomicFile::write(file, bytes));
    auto read = AtomicFile::read(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value(), bytes);
}

TEST(AtomicFile, WriteIntoAnUnwritablePlaceReportsAndKeepsTheOldFile) {
    TempFolder folder;
    folder.plant("plain", "old");
    // A folder cannot be made below a regular file, whoever runs the test.
    auto below = AtomicFile::write(folder.path() / "plain" / "x.dat", "new");
    ASSERT_FALSE(below);
    EXPECT_EQ(below.kind(), StorageError::WriteFailed);
    EXPECT_THAT(below.error(), HasSubstr("plain"));

    // A folder in the way of the target: the rename fails and the temporary file is removed.
    std::filesystem::create_directory(folder / "taken");
    auto overFolder = AtomicFile::write(folder / "taken", "new");
    ASSERT_FALSE(overFolder);
    EXPECT_THAT(overFolder.error(), HasSubstr("Cannot write"));
    EXPECT_THAT(folder.names(), ElementsAre("plain", "taken"));
    EXPECT_EQ(folder.contents("plain"), "old");
}

TEST(AtomicFile, ReadTellsMissingFromUnreadable) {
    TempFolder folder;
    auto missing = AtomicFile::read(folder / "none.dat");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.kind(), StorageError::Missing);
    EXPECT_THAT(missing.error(), HasSubstr("none.dat"));

    // The path exists but has no bytes to read, so the result must be Unreadable and not Missing.
    auto folderRead = AtomicFile::read(folder.path());
    ASSERT_FALSE(folderRead);
    EXPECT_EQ(folderRead.kind(), StorageError::Unreadable);
    EXPECT_FALSE(folderRead.error().empty());
}

TEST(SetAside, KeepsEveryBadFileUnderANumberedName) {
    TempFolder folder;
    const char* versions[] = {"bad one", "bad two", "bad three"};
    for (const char* bytes : versions) {
        folder.plant("prefs.json", bytes);
        auto aside = setAside(folder / "prefs.json");
        ASSERT_TRUE(aside) << aside.error();
    }
    // The first bad file gets the plain suffix and numbering starts at 1 with the second, so a
    // file kept earlier is not overwritten. The original name is free after each call.
    EXPECT_THAT(folder.names(),
                ElementsAre("prefs.json.corrupt", "prefs.json.corrupt.1", "prefs.json.corrupt.2"));
    EXPECT_EQ(folder.contents("prefs.json.corrupt"), "bad one");
    EXPECT_EQ(folder.contents("prefs.json.corrupt.2"), "bad three");

    auto missing = setAside(folder / "none");
    ASSERT_FALSE(missing);
    EXPECT_THAT(missing.error(), HasSubstr("none"));
}
