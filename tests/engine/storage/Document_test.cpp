/*
 * Checks typed, versioned documents from saving to loading, including what happens to files that
 * cannot be used. Good documents go through saveDocument and back through loadDocument, which
 * compares the type and version asked for with those in the file. Damaged files are planted by
 * hand so that each stage of loading fails in turn. The last step up, loadDocumentOrSetAside,
 * turns such failures into an empty result, a warning and a renamed file.
 */
#include "TempFolder.h"
#include "engine/core/Log.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/Document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

Document furAsset() {
    Document document{"FurAsset", 2, {}};
    document.body["name"] = "Poodle";
    document.body["density"] = 0.75;
    document.body["layers"] = {1, 2, 3};
    // A binary value has its own kind in the JSON library and differs from an array of numbers.
    // The zeros at both ends would be lost if the blob were handled as a C string.
    document.body["strands"] = nlohmann::json::binary({0x00, 0xff, 0x10, 0x80, 0x00});
    return document;
}

} // namespace

TEST(Document, RoundTripsWithABinaryBlob) {
    TempFolder folder;
    auto file = folder / "poodle.fur";
    ASSERT_TRUE(saveDocument(file, furAsset()));

    auto loaded = loadDocument(file, "FurAsset", 2);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->type, "FurAsset");
    EXPECT_EQ(loaded->version, 2);
    EXPECT_EQ(loaded->body, furAsset().body);
    ASSERT_TRUE(loaded->body["strands"].is_binary());
    EXPECT_THAT(folder.names(), ElementsAre("poodle.fur"));
}

TEST(Document, LoadTellsWhatIsWrong) {
    TempFolder folder;
    ASSERT_TRUE(saveDocument(folder / "good.fur", furAsset()));
    auto good = folder.contents("good.fur");
    // Three bytes are missing from the end here, and the next file has one byte too many. Both
    // must be refused, so a document has to fill its file exactly.
    folder.plant("truncated.fur", good.substr(0, good.size() - 3));
    folder.plant("trailing.fur", good + "x");
    folder.plant("json.fur", R"({"type": "FurAsset"})");
    // This array and the object below it decode without error but lack the expected shape. They
    // therefore reach a later check than the damaged files and get "is not a document" instead of
    // "is not a valid document".
    ASSERT_TRUE(AtomicFile::write(folder / "array.fur", nlohmann::json::to_cbor(nlohmann::json{1, 2})));
    ASSERT_TRUE(AtomicFile::write(folder / "noversion.fur", nlohmann::json::to_cbor(nlohmann::json{
                                                                {"type", "FurAsset"}, {"body", 1}})));

    struct Case {
        const char* file;
        const char* type;
        int version;
        StorageError kind;
        const char* message;
    };
    // The same good file serves the last two rows: only the type or version asked for differs. The
    // message must name both the value found and the one expected.
    const Case cases[] = {
        {"missing.fur", "FurAsset", 2, StorageError::Missing, "does not exist"},
        {"truncated.fur", "FurAsset", 2, StorageError::Unreadable, "is not a valid document"},
        {"trailing.fur", "FurAsset", 2, StorageError::Unreadable, "is not a valid document"},
        {"json.fur", "FurAsset", 2, StorageError::Unreadable, "is not a valid document"},
        {"array.fur", "FurAsset", 2, StorageError::Unreadable, "is not a document"},
        {"noversion.fur", "FurAsset", 2, StorageError::Unreadable, "is not a document"},
        {"good.fur", "GameData", 2, StorageError::WrongType,
         "holds a \"FurAsset\" document, not \"GameData\""},
        {"good.fur", "FurAsset", 1, StorageError::UnsupportedVersion,
         "holds version 2 of \"FurAsset\"; this build reads version 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto loaded = loadDocument(folder / c.file, c.type, c.version);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.kind(), c.kind);
        // Each message has to name the file, since the caller may log it with no other context.
        EXPECT_THAT(loaded.error(), HasSubstr(c.file));
        EXPECT_THAT(loaded.error(), HasSubstr(c.message));
    }
}

TEST(Document, LoadOrSetAsideKeepsTheBadFileAndTreatsItAsMissing) {
    TempFolder folder;
    LogCapture log;
    // A missing file is normal, for example on a first start, so it gives an empty result without
    // a warning.
    EXPECT_FALSE(loadDocumentOrSetAside(folder / "loc_gd_v2.dat", "GameData", 1));
    EXPECT_TRUE(log.entries().empty());

    ASSERT_TRUE(saveDocument(folder / "loc_gd_v2.dat", Document{"GameData", 1, {{"money", 7.5}}}));
    auto loaded = loadDocumentOrSetAside(folder / "loc_gd_v2.dat", "GameData", 1);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->body["money"], 7.5);

    // The bytes are taken before the failing load, because that load renames the file.
    auto bytes = folder.contents("loc_gd_v2.dat");
    // The file is intact, yet asking for version 3 when it holds version 1 moves it aside too. A
    // newer or older file is thus kept and a later save cannot overwrite it.
    EXPECT_FALSE(loadDocumentOrSetAside(folder / "loc_gd_v2.dat", "GameData", 3));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::Warning);
    EXPECT_THAT(log.entries()[0].text, HasSubstr("loc_gd_v2.dat.corrupt"));
    EXPECT_THAT(folder.names(), ElementsAre("loc_gd_v2.dat.corrupt"));
    EXPECT_EQ(folder.contents("loc_gd_v2.dat.corrupt"), bytes);
}

TEST(Document, SaveIntoAnUnwritablePlaceReports) {
    TempFolder folder;
    // A regular file stands where the parent folder would be, so the folder cannot be made and the
    // write must fail.
    folder.plant("plain", "");
    auto status = saveDocument(folder.path() / "plain" / "x.fur", furAsset());
    ASSERT_FALSE(status);
    EXPECT_EQ(status.kind(), StorageError::WriteFailed);
    EXPECT_THAT(status.error(), HasSubstr("x.fur"));
}
