/*
 * Checks the bounds set on input before it is decoded: the size and type of a file, and the
 * nesting and item count of CBOR data. The tests go from `AtomicFile::read` through
 * `CborLimits::check` to `loadDocument`, which applies both. Refusals share the kind `Unreadable`,
 * so the tests tell the reasons apart by the message.
 */
#include "TempFolder.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/CborLimits.h"
#include "engine/storage/Document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace engine;
using ::testing::HasSubstr;

namespace {

/// `depth` nested one-element arrays (definite or of indefinite length) around a 0.
Bytes nestedArrays(std::size_t depth, bool indefinite) {
    // With depth 2 this gives 81 81 00, or 9f 9f 00 ff ff, where each ff closes one open array.
    // The parentheses matter: braces would make a list of two bytes instead of `depth` equal ones.
    Bytes bytes(depth, indefinite ? 0x9f : 0x81);
    bytes.push_back(0x00);
    if (indefinite) {
        bytes.insert(bytes.end(), depth, 0xff);
    }
    return bytes;
}

} // namespace

TEST(FileLimits, ReadsStopAtTheLimitAndTakeOnlyRegularFiles) {
    TempFolder folder;
    folder.plant("big.dat", std::string(100, 'x'));
    // The limit is inclusive: 100 bytes pass a limit of 100 and fail one of 99.
    EXPECT_TRUE(AtomicFile::read(folder / "big.dat", 100));
    const auto tooBig = AtomicFile::read(folder / "big.dat", 99);
    ASSERT_FALSE(tooBig);
    EXPECT_EQ(tooBig.kind(), StorageError::Unreadable);
    EXPECT_THAT(tooBig.error(), HasSubstr("larger than the 99 bytes allowed"));

    // Devices and pipes are refused at once: a pipe without a writer is not waited for.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    for (const std::filesystem::path& file : {std::filesystem::path("/dev/zero"), folder / "pipe"}) {
        // "/dev/zero" never ends, so it has to be refused for what it is and not after reading up
        // to the limit.
        const auto endless = AtomicFile::read(file, 1 << 20);
        ASSERT_FALSE(endless) << file;
        EXPECT_EQ(endless.kind(), StorageError::Unreadable);
        EXPECT_THAT(endless.error(), HasSubstr(file.string() + " is not a file"));
    }
}

TEST(CborLimits, RefusesDeepNestingAndTooManyItemsWithoutDecoding) {
    const CborLimits limits{.maxDepth = 64, .maxItems = 1000};
    struct Case {
        Bytes bytes;
        const char* error; ///< Empty: accepted.
    };
    // Depths 64 and 65 mark the edge: the limit itself still passes. The inputs nested a million
    // deep would exhaust the stack of a checker that called itself once per level.
    const Case cases[] = {
        {nestedArrays(64, false), ""},
        {nestedArrays(64, true), ""},
        {nestedArrays(65, false), "nested deeper than 64"},
        {nestedArrays(1'000'000, false), "nested deeper than 64"},
        {nestedArrays(1'000'000, true), "nested deeper than 64"},
        {Bytes{0xd8, 0x20, 0xd8, 0x20, 0x00}, ""},               // two tags around a 0
        {Bytes{0x99, 0x03, 0xe8}, "more entries than the data"}, // 1000 entries announced, none there
        {Bytes{0x5a, 0xff, 0xff, 0xff, 0xff, 0x00}, "longer than the data"},
        {Bytes{0x82, 0x00, 0x19, 0x01}, "cut off"},
        {Bytes{0xff}, "break outside"},
        {Bytes{0x1c}, "reserved"},
        {[] {
             // The enclosing array counts as an item too: 1 + 1000 zeros make 1001, one more than
             // allowed.
             Bytes many{0x9f};
             many.insert(many.end(), 1000, 0x00);
             many.push_back(0xff);
             return many;
         }(),
         "more than 1000 items"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto checked = limits.check(cases[i].bytes);
        if (*cases[i].error == '\0') {
            EXPECT_TRUE(checked) << "case " << i << ": " << checked.error();
        } else {
            ASSERT_FALSE(checked) << "case " << i;
            EXPECT_EQ(checked.kind(), StorageError::Unreadable);
            EXPECT_THAT(checked.error(), HasSubstr(cases[i].error)) << "case " << i;
        }
    }
}

TEST(CborLimits, ADeeplyNestedFileIsAnUnreadableDocumentNotACrash) {
    TempFolder folder;
    const Bytes deep = nestedArrays(2'000'000, false);
    folder.plant("deep.dat", std::string(deep.begin(), deep.end()));
    const auto document = loadDocument(folder / "deep.dat", "GameData", 1);
    ASSERT_FALSE(document);
    EXPECT_EQ(document.kind(), StorageError::Unreadable);
    EXPECT_THAT(document.error(), HasSubstr("nested deeper"));

    // The same file has 2,000,001 bytes. The message now names the size, so that check comes
    // before the one for nesting.
    const auto small = loadDocument(folder / "deep.dat", "GameData", 1, {.maxBytes = 1000});
    ASSERT_FALSE(small);
    EXPECT_THAT(small.error(), HasSubstr("larger than the 1000 bytes"));
}
