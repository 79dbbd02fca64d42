/*
 * Checks that hair assets and curve files survive being written and read back, and that damaged
 * ones are refused with a message naming the fault. Three kinds of file are covered: the asset
 * document of a HairContainer, the binary .hair format and the project's own curve document. Most
 * failure tests follow one path: save something valid, change one thing in its bytes or document
 * body, load it again and search the error text. Tests write into a temporary directory of their
 * own, often reusing one path, so each case must write its file before it reads.
 */
#include "PlumoGroomingTool/hair/HairAssetFormat.h"
#include "PlumoGroomingTool/hair/HairContainer.h"
#include "PlumoGroomingTool/hair/HairCurveFile.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/Document.h"
#include "support/GlmExpect.h"
#include "support/HairTestCurves.h"
#include "support/TestWorld.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

using namespace PlumoGroomingTool;
using nlohmann::json;

namespace {

using plumo::test::expectNear;

// One strand of two points bound to the same triangle, which differ only in their distance to the
// root. The width and scale are set so that a round trip has something to lose. No colours are
// given, and isSkinned keeps its default, which the round trip below expects to read back as true.
HairContainer sampleAsset() {
    HairContainer container;
    container.pointsPerStrand = 2;
    container.hairStrandPoints = {{{0.5f, 0.25f, 0.25f}, {0, 1, 2}, {0, 0, 0.5f}, 0.0f, {0.1f, 0.2f}},
                                  {{0.5f, 0.25f, 0.25f}, {0, 1, 2}, {0, 0, 0.5f}, 0.4f, {0.1f, 0.2f}}};
    container.objectScaleAtSkinning = 1.5f;
    container.strandsWidth = 0.003f;
    return container;
}

TEST(HairAssetFormatTest, SavedAssetLoadsWithEveryField) {
    plumo::test::TempDir dir;
    const HairContainer saved = sampleAsset();
    ASSERT_TRUE(saved.saveToFile(dir.path() / "a.plumohair"));
    HairContainer loaded;
    const auto status = loaded.loadFromFile(dir.path() / "a.plumohair");
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(loaded.id, saved.id);
    EXPECT_EQ(loaded.pointsPerStrand, 2);
    EXPECT_EQ(loaded.hairStrandPoints, saved.hairStrandPoints);
    EXPECT_EQ(loaded.objectScaleAtSkinning, 1.5f);
    // 0.003 has no exact binary form, so comparing with EXPECT_EQ also shows that the stored
    // number converts back to the very same float.
    EXPECT_EQ(loaded.strandsWidth, 0.003f);
    EXPECT_TRUE(loaded.isSkinned);
    EXPECT_FLOAT_EQ(loaded.shapeCurve.evaluate(0.5f), saved.shapeCurve.evaluate(0.5f));
}

// Each case wraps a damaged body in a document of the given type and version. Except for the last
// two, which change only the type or the version, the envelope is right and the fault lies in the
// body.
TEST(HairAssetFormatTest, DamagedAssetsFailWithAMessageAndLeaveTheAssetAsItWas) {
    plumo::test::TempDir dir;
    const auto file = dir.path() / "bad.plumohair";
    ASSERT_TRUE(sampleAsset().saveToFile(file));
    auto document = engine::loadDocument(file, HairAssetFormat::TYPE_NAME, HairAssetFormat::VERSION);
    ASSERT_TRUE(document);
    const json good = document->body;
    // Builds a body whose packed point records were changed by `edit`. It works on a copy of the
    // good body, so no case inherits the damage of another.
    const auto records = [&](const std::function<void(std::vector<std::uint8_t>&)>& edit) {
        json body = good;
        edit(body["hairStrandPoints"].get_binary());
        return body;
    };
    // Overwrites the four bytes at offset `byte` with a float. A record is twelve floats, 48
    // bytes, so offset 4 is the y of the first point's barycentric coordinate and offset 12 is its
    // first vertex index.
    const auto withFloat = [&](std::size_t byte, float value) {
        return records([&](auto& bytes) { std::memcpy(bytes.data() + byte, &value, 4); });
    };
    // The two points take 96 bytes. Cutting 5 leaves 91, which is no multiple of 48 and so reads
    // as truncated. Cutting to 48 leaves one intact record, which passes that test but is half a
    // strand of two points.
    const struct {
        const char* name;
        std::string type;
        int version;
        json body;
        const char* message;
    } cases[] = {
        {"truncated records", "PlumoHairAsset", 1, records([](auto& b) { b.resize(b.size() - 5); }),
         "truncated"},
        {"not whole strands", "PlumoHairAsset", 1, records([](auto& b) { b.resize(48); }),
         "not whole strands"},
        {"non-finite position", "PlumoHairAsset", 1, withFloat(4, std::numeric_limits<float>::infinity()),
         "not a finite number"},
        {"fractional vertex index", "PlumoHairAsset", 1, withFloat(12, 1.5f), "not a vertex index"},
        {"one point per strand", "PlumoHairAsset", 1,
         [&] {
             json b = good;
             b["pointsPerStrand"] = 1;
             return b;
         }(),
         "pointsPerStrand"},
        {"missing field", "PlumoHairAsset", 1,
         [&] {
             json b = good;
             b.erase("isSkinned");
             return b;
         }(),
         "isSkinned is missing"},
        {"wrong type", "PlumoFurAsset", 1, good, "PlumoFurAsset"},
        {"wrong version", "PlumoHairAsset", 2, good, "version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(engine::saveDocument(file, {c.type, c.version, c.body}));
        HairContainer container;
        // A marker that neither the file nor a rejected value holds. If it is still 7 after the
        // failed load, the loader did not write this field before it had checked the rest.
        container.pointsPerStrand = 7;
        const auto status = container.loadFromFile(file);
        ASSERT_FALSE(status);
        EXPECT_NE(status.error().find("Plumo error: Could not load the hair asset"), std::string::npos);
        EXPECT_NE(status.error().find(c.message), std::string::npos) << status.error();
        EXPECT_EQ(container.pointsPerStrand, 7);
    }
    // Bytes that do not decode at all must also end in a failed status and not in an exception
    // that escapes the loader.
    ASSERT_TRUE(engine::AtomicFile::write(file, std::string_view("not cbor")));
    EXPECT_FALSE(HairContainer().loadFromFile(file));
}

// One path without an extension holds first an asset, then curves, then damaged assets, so the
// kind has to be recognised from the content. On success a non-null `asset` marks an asset, and a
// null one means that `curves` is filled.
TEST(HairAssetFormatTest, AFileThatMayBeAnAssetOrCurvesReportsTheFaultOfWhatItIs) {
    plumo::test::TempDir dir;
    const auto file = dir.path() / "hair";
    ASSERT_TRUE(sampleAsset().saveToFile(file));
    const auto asset = HairAssetFormat::loadAssetOrCurves(file);
    ASSERT_TRUE(asset) << asset.error();
    ASSERT_NE(asset->asset, nullptr);
    EXPECT_EQ(asset->asset->hairStrandPoints, sampleAsset().hairStrandPoints);

    const std::vector<plumo::test::Curve> strands{{{0, 0, 0}, {0, 1, 0}}};
    ASSERT_TRUE(HairCurveFile::saveHairFormat(strands, 0.001f, file));
    const auto curves = HairAssetFormat::loadAssetOrCurves(file);
    ASSERT_TRUE(curves) << curves.error();
    EXPECT_EQ(curves->asset, nullptr);
    EXPECT_EQ(curves->curves.points.size(), 2u);

    // A damaged asset names its own fault, not the curve reader's "not a PlumoHairCurves document".
    ASSERT_TRUE(sampleAsset().saveToFile(file));
    const auto document = engine::loadDocument(file, HairAssetFormat::TYPE_NAME, HairAssetFormat::VERSION);
    ASSERT_TRUE(document);
    // Each row replaces one field of the good body. The last row writes a harmless id and is
    // refused for its version 2 instead.
    const struct {
        const char* field;
        json value;
        int version;
        const char* message;
    } damaged[] = {
        {"pointsPerStrand", 1, 1, "pointsPerStrand is 1"},
        {"strandsWidth", -1.0, 1, "strandsWidth is -1"},
        {"hairStrandPoints", json::binary({1, 2, 3}), 1, "truncated"},
        {"isSkinned", "yes", 1, "isSkinned"},
        {"id", 1, 2, "holds version 2"},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.field);
        // Copied afresh in each round, so only the field of this row is damaged.
        json body = document->body;
        body[d.field] = d.value;
        ASSERT_TRUE(engine::saveDocument(file, {std::string(HairAssetFormat::TYPE_NAME), d.version, body}));
        const auto result = HairAssetFormat::loadAssetOrCurves(file);
        ASSERT_FALSE(result);
        EXPECT_NE(result.error().find("Could not load the hair asset"), std::string::npos) << result.error();
        EXPECT_NE(result.error().find(d.message), std::string::npos) << result.error();
        // The reader must not fall through to the curve format once it has taken the file for an
        // asset, or the user would see a complaint about the wrong kind of file.
        EXPECT_EQ(result.error().find("PlumoHairCurves"), std::string::npos) << result.error();
    }
    // Also when the damage leaves no document to decode.
    ASSERT_TRUE(sampleAsset().saveToFile(file));
    auto bytes = engine::AtomicFile::read(file).value();
    // Only the first byte changes. The document no longer decodes, yet what remains must still be
    // enough to report the file as a hair asset.
    bytes[0] = 0xFF;
    ASSERT_TRUE(engine::AtomicFile::write(file, bytes));
    const auto broken = HairAssetFormat::loadAssetOrCurves(file);
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.error().find("Could not load the hair asset"), std::string::npos) << broken.error();
    EXPECT_NE(broken.error().find("is not a valid document"), std::string::npos) << broken.error();
}

// Runs every reader against inputs that must be turned down before their contents are read: a
// device that never ends, a pipe, a directory and a file over the limit.
TEST(HairFilesTest, OnlyRegularFilesWithinTheSizeLimitAreRead) {
    plumo::test::TempDir dir;
    const auto pipe = dir.path() / "pipe";
    // Opening a pipe for reading normally blocks until somebody writes to it. Nobody does here, so
    // a reader that opened it before checking its type would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto huge = dir.path() / "huge";
    { std::ofstream{huge}; }
    // One byte over the limit, the smallest size that must be refused. The file has to exist
    // before it can be resized, which is why an empty one is created first.
    std::filesystem::resize_file(huge, HairCurveFile::MAX_FILE_BYTES + 1); // sparse: no disk used
    // Wraps the three loaders in one signature that returns the error text. They take error()
    // without testing for success, so they are fit only for inputs that must fail.
    const std::function<std::string(const std::filesystem::path&)> readers[] = {
        [](const auto& file) { return HairCurveFile::load(file).error(); },
        [](const auto& file) {
            HairContainer container;
            return HairAssetFormat::load(file, container).error();
        },
        [](const auto& file) { return HairAssetFormat::loadAssetOrCurves(file).error(); },
    };
    const struct {
        std::filesystem::path file;
        std::string message;
    } inputs[] = {{"/dev/zero", "/dev/zero is not a file"},
                  {pipe, "pipe is not a file"},
                  {dir.path(), "is not a file"},
                  {huge, "is larger than the 268435456 bytes allowed"}};
    for (const auto& read : readers) {
        for (const auto& input : inputs) {
            SCOPED_TRACE(input.file);
            EXPECT_NE(read(input.file).find(input.message), std::string::npos) << read(input.file);
        }
    }
}

// The strands have 4 and 2 points, and a container needs one count for all, so the short strand is
// resampled to 4. That makes 8 points, with the second strand starting at index 4.
TEST(HairCurveFileTest, HairFormatRoundTripResamplesStrandsToTheLongestCount) {
    plumo::test::TempDir dir;
    const std::vector<plumo::test::Curve> strands{{{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}},
                                                  {{1, 0, 0}, {1, 0, 3}}};
    ASSERT_TRUE(HairCurveFile::saveHairFormat(strands, 0.002f, dir.path() / "c.hair"));
    const auto curves = HairCurveFile::load(dir.path() / "c.hair");
    ASSERT_TRUE(curves) << curves.error();
    EXPECT_EQ(curves->pointsPerStrand, 4);
    ASSERT_EQ(curves->points.size(), 8u);
    expectNear(curves->points[3], {0, 3, 0});
    expectNear(curves->points[5], {1, 0, 1}); // the straight strand, evenly cut into thirds
    expectNear(curves->points[6], {1, 0, 2});
    expectNear(curves->points[7], {1, 0, 3});
    EXPECT_FLOAT_EQ(curves->width, 0.002f);

    // Without uvs (as the .hair format has none), then with them.
    ASSERT_TRUE(curves->uvs.empty());
    ASSERT_TRUE(HairCurveFile::saveCurves(curves.value(), dir.path() / "c.plumocurves"));
    const auto withoutUvs = HairCurveFile::load(dir.path() / "c.plumocurves");
    ASSERT_TRUE(withoutUvs) << withoutUvs.error();
    // Compared exactly, because the curve document stores the points already resampled and must
    // not alter them again.
    EXPECT_EQ(withoutUvs->points, curves->points);
    EXPECT_TRUE(withoutUvs->uvs.empty());

    HairCurves own = curves.value();
    // One uv for each of the 8 points; the reader refuses any other count.
    own.uvs.assign(8, {0.5f, 0.5f});
    ASSERT_TRUE(HairCurveFile::saveCurves(own, dir.path() / "c.plumocurves"));
    const auto reread = HairCurveFile::load(dir.path() / "c.plumocurves");
    ASSERT_TRUE(reread) << reread.error();
    EXPECT_EQ(reread->points, own.points);
    EXPECT_EQ(reread->uvs, own.uvs);
    EXPECT_EQ(reread->pointsPerStrand, 4);
}

TEST(HairCurveFileTest, CurveColoursReachTheAssetAndSurviveItsFile) {
    plumo::test::TempDir dir;
    // Two strands of 3 and 2 points; the short one is resampled to 3, its colour with it.
    const std::vector<plumo::test::Curve> strands{{{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}, {{1, 0, 0}, {1, 2, 0}}};
    // The colours mirror the shape of the strands, one per point before resampling: 3 and 2.
    const std::vector<plumo::test::Curve> colors{{{1, 0, 0}, {1, 0, 0}, {0.5f, 0, 0}},
                                                 {{0, 0, 1}, {0, 1, 0}}};
    ASSERT_TRUE(HairCurveFile::saveHairFormat(strands, 0.002f, dir.path() / "c.hair", colors));
    const auto curves = HairCurveFile::load(dir.path() / "c.hair");
    ASSERT_TRUE(curves) << curves.error();
    // The short strand gains a middle point, whose colour lies halfway between its neighbours: (0,
    // 0, 1) and (0, 1, 0) give (0, 0.5, 0.5) at index 4. The matching position, halfway from (1,
    // 0, 0) to (1, 2, 0), is checked after the loop.
    const std::vector<glm::vec3> expected{{1, 0, 0}, {1, 0, 0},       {0.5f, 0, 0},
                                          {0, 0, 1}, {0, 0.5f, 0.5f}, {0, 1, 0}};
    ASSERT_EQ(curves->colors.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        expectNear(curves->colors[i], expected[i]);
    }
    expectNear(curves->points[4], {1, 1, 0});

    // Our own curve document keeps them; one written without them reads without.
    ASSERT_TRUE(HairCurveFile::saveCurves(curves.value(), dir.path() / "c.plumocurves"));
    const auto reread = HairCurveFile::load(dir.path() / "c.plumocurves");
    ASSERT_TRUE(reread) << reread.error();
    EXPECT_EQ(reread->colors, curves->colors);
    auto document = engine::loadDocument(dir.path() / "c.plumocurves", HairCurveFile::CURVES_TYPE_NAME,
                                         HairCurveFile::CURVES_VERSION);
    ASSERT_TRUE(document);
    // Removing the field reproduces a document without colours. It must load with an empty list
    // and unchanged points, so the field has to remain optional in the reader.
    document->body.erase("colors");
    ASSERT_TRUE(engine::saveDocument(dir.path() / "old.plumocurves", document.value()));
    const auto old = HairCurveFile::load(dir.path() / "old.plumocurves");
    ASSERT_TRUE(old) << old.error();
    EXPECT_TRUE(old->colors.empty());
    EXPECT_EQ(old->points, curves->points);

    // The asset keeps its colours through its file.
    HairContainer asset = sampleAsset();
    // One colour for each of the two points of the sample, as the loader demands.
    asset.pointColors = {{1, 0, 0}, {0.25f, 0.5f, 1}};
    ASSERT_TRUE(asset.saveToFile(dir.path() / "a.plumohair"));
    HairContainer loaded;
    ASSERT_TRUE(loaded.loadFromFile(dir.path() / "a.plumohair"));
    EXPECT_EQ(loaded.pointColors, asset.pointColors);
    EXPECT_EQ(loaded.hairStrandPoints, asset.hairStrandPoints);
}

TEST(HairAssetFormatTest, AssetsWrittenBeforeColoursReadWithoutThem) {
    plumo::test::TempDir dir;
    // The document exactly as assets were written before they had colours.
    const HairContainer before = sampleAsset();
    // Packs the records back to back, without a count or padding between them, which is the layout
    // the loader expects in hairStrandPoints.
    std::vector<std::uint8_t> records(before.hairStrandPoints.size() * sizeof(HairStrandPointStruct));
    for (std::size_t i = 0; i < before.hairStrandPoints.size(); ++i) {
        const HairStrandPointStruct record = before.hairStrandPoints[i].convertToStruct();
        std::memcpy(records.data() + i * sizeof record, &record, sizeof record);
    }
    const json body = {{"id", 7},
                       {"pointsPerStrand", 2},
                       {"objectScaleAtSkinning", 1.5},
                       {"shapeCurve", json::array()},
                       {"strandsWidth", 0.003},
                       {"isSkinned", true},
                       {"hairStrandPoints", json::binary(records)}};
    // Type and version are written out instead of being taken from HairAssetFormat, so this
    // document stays as it is even when those constants change.
    ASSERT_TRUE(engine::saveDocument(dir.path() / "old.plumohair", {"PlumoHairAsset", 1, body}));
    HairContainer loaded;
    const auto status = loaded.loadFromFile(dir.path() / "old.plumohair");
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(loaded.id, 7);
    EXPECT_EQ(loaded.hairStrandPoints, before.hairStrandPoints);
    EXPECT_TRUE(loaded.pointColors.empty());

    // Colours that are not one per point, or not finite, are refused.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The colours are given as raw floats so that wrong lengths can be expressed. A colour is
    // three floats, 12 bytes: 3 floats make one colour for two points, 4 floats are 16 bytes and
    // no whole number of colours, and 6 floats have the right length but hold a NaN.
    const struct {
        const char* name;
        std::vector<float> colors;
        const char* message;
    } cases[] = {{"one colour for two points", {1, 0, 0}, "pointColors holds 1 colours for 2 points"},
                 {"not whole colours", {1, 0, 0, 1}, "pointColors"},
                 {"non-finite colour", {1, 0, 0, nan, 0, 0}, "not a finite number"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json damaged = body;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.colors.data());
        // The pointer range covers four bytes for each float, so the binary value holds the floats
        // exactly as they lie in memory.
        damaged["pointColors"] = json::binary(std::vector<std::uint8_t>(bytes, bytes + c.colors.size() * 4));
        ASSERT_TRUE(engine::saveDocument(dir.path() / "bad.plumohair", {"PlumoHairAsset", 1, damaged}));
        HairContainer kept = sampleAsset();
        const auto failed = kept.loadFromFile(dir.path() / "bad.plumohair");
        ASSERT_FALSE(failed);
        EXPECT_NE(failed.error().find(c.message), std::string::npos) << failed.error();
        // The sample starts without colours, so an empty list after the failure shows that the
        // rejected ones were not left behind in the asset.
        EXPECT_TRUE(kept.pointColors.empty());
    }
}

/// A `.hair` file of two strands of 2 and 3 points, edited by `edit` before it is written.
std::vector<std::uint8_t> hairBytes(const std::function<void(std::vector<std::uint8_t>&)>& edit) {
    // The directory is needed only while the file is written and read back. The caller gets the
    // bytes and writes them wherever its own test needs them.
    plumo::test::TempDir dir;
    const std::vector<plumo::test::Curve> strands{{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}}};
    // EXPECT and not ASSERT, because the fatal GoogleTest macros can only be used in functions
    // that return void.
    EXPECT_TRUE(HairCurveFile::saveHairFormat(strands, 0.001f, dir.path() / "c.hair"));
    std::ifstream in(dir.path() / "c.hair", std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    edit(bytes);
    return bytes;
}

// Overwrites four bytes in the machine's own byte order without checking the range, so `at` + 4
// must not exceed the size. The cases below use it on the header: the strand count at byte 4, the
// point count at byte 8 and the flags for the arrays present at byte 12.
void putWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

TEST(HairCurveFileTest, MalformedCurveFilesFailWithAClearMessage) {
    plumo::test::TempDir dir;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // This is byte 132, where the point floats begin. The nan case writes 16 bytes further on,
    // four floats in, which is the y of the second point.
    const std::size_t points = 128 + 2 * 2; // header, then two 16-bit segment counts
    // The valid file has strands of 1 and 2 segments, so 2 + 3 = 5 points. Setting byte 128, the
    // low byte of the first count, to 2 asks for 3 + 3 = 6 points against the header's 5, and
    // setting it to 0 leaves a strand without segments. The counts of 0xFFFFFFFF must end as
    // truncated files, so size arithmetic on them must not wrap round to something small.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"truncated header", hairBytes([](auto& b) { b.resize(60); }), "truncated in the header"},
        {"truncated arrays", hairBytes([](auto& b) { b.resize(b.size() - 3); }), "truncated"},
        {"overflowing point count", hairBytes([](auto& b) { putWord(b, 8, 0xFFFFFFFFu); }), "truncated"},
        {"overflowing strand count", hairBytes([](auto& b) { putWord(b, 4, 0xFFFFFFFFu); }), "truncated"},
        {"counts that do not add up", hairBytes([](auto& b) { b[128] = 2; }), "points in all"},
        {"zero points per strand", hairBytes([](auto& b) { b[128] = 0; }), "strand 0 has no segments"},
        {"no strands", hairBytes([](auto& b) { putWord(b, 4, 0); }), "no curves"},
        {"no points array", hairBytes([](auto& b) { putWord(b, 12, 1 | 4); }), "no points array"},
        {"more strands than points without a segments array", hairBytes([](auto& b) {
             // Clearing flag 1 below drops the segments array, so there are no counts per strand
             // to add up. The strand count itself must then be held against the 5 points of the
             // header.
             putWord(b, 4, 0xFFFFFFFFu);
             putWord(b, 12, 2 | 4);
         }),
         "4294967295 strands cannot have the header's 5 points"},
        {"non-finite point", hairBytes([&](auto& b) { std::memcpy(b.data() + points + 16, &nan, 4); }),
         "not a finite number"},
        {"neither format", {'n', 'o', 'p', 'e'}, "Could not read the curves"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(engine::AtomicFile::write(dir.path() / "bad.hair", c.bytes));
        const auto curves = HairCurveFile::load(dir.path() / "bad.hair");
        ASSERT_FALSE(curves);
        EXPECT_NE(curves.error().find("Plumo error: Could not read the curves"), std::string::npos);
        EXPECT_NE(curves.error().find(c.message), std::string::npos) << curves.error();
    }

    // Short strands resampled to the longest one's length could take far more memory than the file.
    std::vector<plumo::test::Curve> many(HairCurveFile::MAX_POINTS / 256 + 1, {{0, 0, 0}, {0, 1, 0}});
    // A single long strand is enough, since the longest one sets the count for all the others.
    many[0] = plumo::test::Curve(256, {0, 0, 0});
    ASSERT_TRUE(HairCurveFile::saveHairFormat(many, 0.001f, dir.path() / "many.hair"));
    const auto resampled = HairCurveFile::load(dir.path() / "many.hair");
    ASSERT_FALSE(resampled);
    EXPECT_NE(resampled.error().find("the curves would have 4194560 points, more than the 4194304 allowed"),
              std::string::npos)
        << resampled.error();

    // The base for the document cases below, with a NaN as its only fault. saveCurves writes such
    // curves without complaint, so the checks under test are those made on loading.
    HairCurves own;
    own.pointsPerStrand = 2;
    own.points = {{0, 0, 0}, {0, nan, 0}};
    const struct {
        const char* name;
        HairCurves curves;
        const char* message;
    } documents[] = {
        {"non-finite point", own, "not a finite number"},
        {"zero points per strand",
         [&] {
             HairCurves c = own;
             // The NaN of the base is still there, but the expected message is about the count,
             // which therefore has to be checked before the points.
             c.pointsPerStrand = 0;
             return c;
         }(),
         "pointsPerStrand"},
        {"not whole strands",
         [&] {
             HairCurves c = own;
             c.points = {{0, 0, 0}};
             return c;
         }(),
         "not whole strands"},
        {"no points",
         [&] {
             HairCurves c = own;
             // Zero is a multiple of any strand length, so a remainder test alone would let an
             // empty list through. It has to be refused on its own account.
             c.points.clear();
             return c;
         }(),
         "0 points are not whole strands"},
        {"uvs of another count",
         [&] {
             HairCurves c = own;
             // Replaces the NaN with a finite number, so that one uv for two points is the only
             // fault left to report.
             c.points[1].y = 1;
             c.uvs = {{0, 0}};
             return c;
         }(),
         "uvs for"},
    };
    for (const auto& c : documents) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(HairCurveFile::saveCurves(c.curves, dir.path() / "bad.plumocurves"));
        const auto curves = HairCurveFile::load(dir.path() / "bad.plumocurves");
        ASSERT_FALSE(curves);
        EXPECT_NE(curves.error().find(c.message), std::string::npos) << curves.error();
    }
    // A path that does not exist gives a failed result like any other unreadable file.
    EXPECT_FALSE(HairCurveFile::load(dir.path() / "missing.hair"));
}

} // namespace
