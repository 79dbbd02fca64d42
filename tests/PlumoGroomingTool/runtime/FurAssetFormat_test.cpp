/*
 * Checks that a fur asset comes back unchanged from a save and a load, and that a bad file is
 * refused without disturbing the asset it was loaded into. `fill` builds one reference asset out
 * of `strand` values, and the tests start from it: the round trip compares the loaded copy with
 * it, while the failure tests save a copy with one thing spoilt and load that into a second filled
 * asset. Spoiling happens either on the `FurContainer` before saving or on the stored document
 * body afterwards, for shapes that the typed asset cannot express.
 */
#include "PlumoGroomingTool/runtime/FurAssetFormat.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/simulation/VerletSimulationSettings.h"
#include "engine/storage/Document.h"
#include "support/TestWorld.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

namespace PlumoGroomingTool {
namespace {

using ::testing::HasSubstr;

// The seed goes into the bend, scale, matrix, wind and twist, so strands of different seeds
// compare unequal and a swapped or repeated record shows up. A seed of NaN gives a strand that
// loading must refuse.
HairStrand strand(float seed) {
    HairStrand s;
    s.bend = {seed, 0.5f, 0.25f, 1.0f};
    s.scaleMatrix = {1.5f, seed, 0.75f};
    s.rootAndOrientationMatrix = glm::mat4(seed);
    // Replaces the last column of the scaled identity, which holds the translation in glm's
    // column-major layout, so the root position does not depend on the seed.
    s.rootAndOrientationMatrix[3] = {1.0f, 2.0f, 3.0f, 1.0f};
    s.uv = {0.1f, 0.9f};
    s.uvOffset = {0.5f, 0.0f};
    s.triangles = {3.0f, 4.0f, 5.0f};
    s.barycentricCoordinates = {0.2f, 0.3f, 0.5f};
    s.windContribution = seed * 2.0f;
    s.clumpIndices = 1;
    s.clumpMask = 0.4f;
    s.twist = {0.0f, 1.0f, 0.0f, seed};
    s.overrideColor = {1.0f, 0.0f, 0.5f, 1.0f};
    return s;
}

/// An asset that uses every persisted field.
void fill(FurContainer& asset) {
    asset.id = -123456;
    asset.culledDistance = 250.0f;
    asset.worldScale = 0.5f;
    asset.groomContainerGuid = "groom-42";
    asset.furLods = {{1.0f, 1, 0.0f}, {3.0f, 4, 12.5f}};

    // The first layer carries strands, card, simulation settings and clump levels. The failure
    // tests edit these by index, so a change of the layout here also changes the paths in their
    // expected messages.
    auto first = std::make_shared<HairStrandLayer>();
    first->layerName = "Undercoat";
    first->sourceMeshNormalToStrandNormalPercent = 0.25f;
    first->layerHairStrands.set({strand(1.0f), strand(2.0f)});
    first->cardMeshProperties.cardSubdivisionsX = 2;
    first->cardMeshProperties.cardSubdivisionsY = 6;
    // The infinity is a legal tangent and has to survive the trip, although an infinite value in a
    // strand's matrix is refused on loading.
    first->cardMeshProperties.moveCurve = engine::AnimationCurve(
        {{0.0f, 0.0f, 0.0f, std::numeric_limits<float>::infinity()}, {1.0f, 1.0f}}); // a stepped segment
    auto settings = std::make_shared<VerletSimulationSettings>();
    settings->gravity = {0.0f, -1.0f, 0.5f};
    settings->constraintIterations = 7;
    settings->useForwardCollision = false;
    first->verletSimulationSettings = settings;
    auto level = std::make_shared<ClumpModifierLayer>();
    level->clumps.set({strand(7.0f)});
    level->attractionCurve = engine::AnimationCurve::easeInOut(0.0f, 0.0f, 1.0f, 0.8f);
    // The second clump level stays at its defaults, so a level without guides is stored and read
    // back too.
    first->clumpsModifiers = {level, std::make_shared<ClumpModifierLayer>()};

    auto second = std::make_shared<HairStrandLayer>(); // no strands, default card, no settings
    asset.layerStrandsList = {first, second};
}

// Compares with exact equality, not a tolerance, because saving must not round anything; two equal
// infinities pass. The length check comes first because the loop indexes both key lists. When it
// fails, it leaves only this helper and the calling test goes on.
void expectSameCurve(const engine::AnimationCurve& a, const engine::AnimationCurve& b) {
    ASSERT_EQ(a.length(), b.length());
    for (int i = 0; i < a.length(); ++i) {
        const auto& x = a.keys()[static_cast<std::size_t>(i)];
        const auto& y = b.keys()[static_cast<std::size_t>(i)];
        EXPECT_EQ(x.time, y.time);
        EXPECT_EQ(x.value, y.value);
        EXPECT_EQ(x.inTangent, y.inTangent);
        EXPECT_EQ(x.outTangent, y.outTangent);
        EXPECT_EQ(x.inWeight, y.inWeight);
        EXPECT_EQ(x.outWeight, y.outWeight);
        EXPECT_EQ(x.weightedMode, y.weightedMode);
    }
}

// Values are checked against literals where they are simple and against `source` where they are
// large, so a field lost on both sides would still show up for the literals.
TEST(FurAssetFormat, RoundTripKeepsEveryPersistedField) {
    plumo::test::TempDir dir;
    const auto file = dir.path() / "poodle.fur";
    FurContainer source;
    fill(source);
    ASSERT_TRUE(source.saveToFile(file));

    FurContainer loaded;
    const auto status = loaded.loadFromFile(file);
    ASSERT_TRUE(status) << status.error();
    // A successful load must leave the flag raised; the failure fixture checks the opposite, that
    // a refused load does not raise it.
    EXPECT_TRUE(loaded.NeedsUpdate);
    EXPECT_EQ(loaded.id, -123456);
    EXPECT_EQ(loaded.culledDistance, 250.0f);
    EXPECT_EQ(loaded.worldScale, 0.5f);
    EXPECT_EQ(loaded.groomContainerGuid, "groom-42");
    EXPECT_EQ(loaded.furLods, source.furLods);
    ASSERT_EQ(loaded.layerStrandsList.size(), 2u);

    const HairStrandLayer& a = *source.layerStrandsList[0];
    const HairStrandLayer& b = *loaded.layerStrandsList[0];
    // Both sides are dereferenced to compare the strands themselves. The two assets hold separate
    // arrays, so comparing the pointers would fail even for equal content.
    EXPECT_EQ(*b.layerHairStrands.get(), *a.layerHairStrands.get());
    EXPECT_EQ(b.layerName, "Undercoat");
    EXPECT_EQ(b.sourceMeshNormalToStrandNormalPercent, 0.25f);
    EXPECT_EQ(b.cardMeshProperties.cardSubdivisionsX, 2);
    EXPECT_EQ(b.cardMeshProperties.cardSubdivisionsY, 6);
    expectSameCurve(b.cardMeshProperties.shapeCurve, a.cardMeshProperties.shapeCurve);
    expectSameCurve(b.cardMeshProperties.moveCurve, a.cardMeshProperties.moveCurve);
    ASSERT_NE(b.verletSimulationSettings, nullptr);
    const VerletSimulationSettings& settings = *b.verletSimulationSettings;
    EXPECT_EQ(settings.gravity, glm::vec3(0.0f, -1.0f, 0.5f));
    EXPECT_EQ(settings.constraintIterations, 7);
    EXPECT_FALSE(settings.useForwardCollision);
    // `fill` never sets this one, so it checks that a setting left at its default also comes back.
    EXPECT_EQ(settings.stiffnessRoot, 30.0f);
    ASSERT_EQ(b.clumpsModifiers.size(), 2u);
    EXPECT_EQ(*b.clumpsModifiers[0]->clumps.get(), *a.clumpsModifiers[0]->clumps.get());
    expectSameCurve(b.clumpsModifiers[0]->attractionCurve, a.clumpsModifiers[0]->attractionCurve);
    EXPECT_TRUE(b.clumpsModifiers[1]->clumps.empty());

    // The bare layer must come back just as bare: absent settings stay null instead of turning
    // into a default object, and the untouched percentage stays at -1.
    const HairStrandLayer& empty = *loaded.layerStrandsList[1];
    EXPECT_TRUE(empty.layerHairStrands.empty());
    EXPECT_EQ(empty.verletSimulationSettings, nullptr);
    EXPECT_EQ(empty.sourceMeshNormalToStrandNormalPercent, -1.0f);

    // Strands are stored as the GPU records themselves.
    const auto document = engine::loadDocument(file, "PlumoFurAsset", 1);
    ASSERT_TRUE(document);
    // Goes around `FurContainer` to look at the stored form. `get_binary` throws if the strands
    // were written as anything but a byte string.
    const auto& bytes = document->body["layerStrandsList"][0]["layerHairStrands"].get_binary();
    ASSERT_EQ(bytes.size(), 2u * 228u);
    HairStrandStruct record;
    // Skips the first 228-byte record to read the second, which `fill` made with seed 2. Copying
    // the bytes out avoids reading a struct through a pointer that may not be aligned for it.
    std::memcpy(&record, bytes.data() + 228, sizeof record);
    EXPECT_EQ(record.convertToObject(), strand(2.0f));
}

/// A failed load names the problem and leaves the asset exactly as it was.
class FurAssetLoadFailure : public ::testing::Test {
protected:
    // Takes the snapshot that `expectFailure` compares with after every load. A refused load must
    // change nothing, so one target can serve many cases in a row within a test.
    FurAssetLoadFailure() {
        fill(target);
        // Lowered by hand so that a load which raises it before failing is noticed.
        target.NeedsUpdate = false;
        id = target.id;
        layers = target.layerStrandsList;
        strands = target.layerStrandsList[0]->layerHairStrands.get();
    }

    // Expects both the fixed opening of the error and the part specific to the case, so a file
    // refused for some other reason does not pass.
    void expectFailure(const std::filesystem::path& file, engine::StorageError kind,
                       const std::string& message) {
        const auto status = target.loadFromFile(file);
        ASSERT_FALSE(status) << file;
        EXPECT_EQ(status.kind(), kind) << status.error();
        EXPECT_THAT(status.error(), HasSubstr("Plumo error: Could not load the fur asset"));
        EXPECT_THAT(status.error(), HasSubstr(message));
        EXPECT_EQ(target.id, id);
        // Compares the layer pointers, not their content: layers rebuilt with equal values would
        // still count as a change.
        EXPECT_EQ(target.layerStrandsList, layers);
        EXPECT_EQ(target.layerStrandsList[0]->layerHairStrands.get(), strands);
        EXPECT_EQ(target.culledDistance, 250.0f);
        EXPECT_FALSE(target.NeedsUpdate);
    }

    /// Saves a good asset edited by `edit`.
    std::filesystem::path saveEdited(const std::string& name,
                                     const std::function<void(FurContainer&)>& edit) {
        FurContainer asset;
        fill(asset);
        edit(asset);
        const auto file = dir.path() / name;
        // Saving has to succeed even for values out of range, since the tests rely on the checks
        // being made on loading.
        EXPECT_TRUE(asset.saveToFile(file));
        return file;
    }

    /// Saves a good asset whose document body is edited by `edit`.
    std::filesystem::path saveEditedBody(const std::string& name,
                                         const std::function<void(nlohmann::json&)>& edit) {
        // Starts from a file that is good as written, so the edit of the body is the only thing
        // that can make the load fail.
        const auto file = saveEdited(name, [](FurContainer&) {});
        auto document = engine::loadDocument(file, "PlumoFurAsset", 1);
        edit(document->body);
        EXPECT_TRUE(engine::saveDocument(file, document.value()));
        return file;
    }

    plumo::test::TempDir dir;
    FurContainer target;
    std::int32_t id = 0;
    // Sharing ownership keeps the original layers alive, so a new layer can never land on an old
    // address and pass for the same one.
    std::vector<std::shared_ptr<HairStrandLayer>> layers;
    SharedArray<HairStrand>::Pointer strands;
};

TEST_F(FurAssetLoadFailure, DocumentLevelErrors) {
    using engine::StorageError;
    expectFailure(dir.path() / "missing.fur", StorageError::Missing, "missing.fur");

    const auto good = saveEdited("good.fur", [](FurContainer&) {});
    const auto size = std::filesystem::file_size(good);
    // Keeps the first half of a good file, as an interrupted write might leave it.
    std::filesystem::resize_file(good, size / 2);
    expectFailure(good, StorageError::Unreadable, "is not a valid document");

    const auto other = dir.path() / "save.dat";
    // The body is empty, so it would fail on its content as well; the expected message shows that
    // the type is checked first. The version case below works the same way.
    ASSERT_TRUE(engine::saveDocument(other, {"GameData", 1, nlohmann::json::object()}));
    expectFailure(other, StorageError::WrongType, "holds a \"GameData\" document, not \"PlumoFurAsset\"");

    const auto newer = dir.path() / "newer.fur";
    ASSERT_TRUE(engine::saveDocument(newer, {"PlumoFurAsset", 2, nlohmann::json::object()}));
    expectFailure(newer, StorageError::UnsupportedVersion, "holds version 2 of \"PlumoFurAsset\"");
}

TEST_F(FurAssetLoadFailure, ValuesOutOfRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(FurContainer&)> edit;
        const char* message;
    };
    // Makes an edit for `saveEdited` that changes the last strand of a layer. It captures by value
    // because the edit runs after this call has returned. The layer must have strands, as `back()`
    // needs one, so only layer 0 qualifies; its last strand is number 1, the index seen in the
    // messages.
    const auto editStrand = [](int layer, std::function<void(HairStrand&)> change) {
        return [layer, change](FurContainer& asset) {
            auto& strands = asset.layerStrandsList[static_cast<std::size_t>(layer)]->layerHairStrands;
            auto copy = *strands.get();
            change(copy.back());
            strands.set(copy);
        };
    };
    // Byte positions count from the start of a strand record: `bend` comes first, so `bend.y` is
    // at byte 4. The matrix starts at byte 80 and its fourth column lies 48 bytes further, which
    // puts `[3][0]` at byte 128.
    const Case cases[] = {
        {"nan-bend", editStrand(0, [&](HairStrand& s) { s.bend.y = nan; }),
         "layerStrandsList[0].layerHairStrands[1] holds nan at byte 4, not a finite number"},
        {"infinite-root", editStrand(0, [](HairStrand& s) { s.rootAndOrientationMatrix[3][0] = INFINITY; }),
         "holds inf at byte 128"},
        {"fractional-triangle", editStrand(0, [](HairStrand& s) { s.triangles.y = 1.5f; }),
         "layerHairStrands[1] has the triangle index 1.5, not a vertex index"},
        {"negative-triangle", editStrand(0, [](HairStrand& s) { s.triangles.z = -1.0f; }),
         "has the triangle index -1, not a vertex index"},
        {"huge-triangle", editStrand(0, [](HairStrand& s) { s.triangles.x = 1e9f; }),
         "has the triangle index"},
        {"bad-clump-index", editStrand(0, [](HairStrand& s) { s.clumpIndices = -2; }),
         "has the clump index -2"},
        {"nan-clump-guide",
         [&](FurContainer& a) { a.layerStrandsList[0]->clumpsModifiers[0]->clumps.set({strand(nan)}); },
         "clumpsModifiers[0].clumps[0] holds nan"},
        {"negative-rows",
         [](FurContainer& a) { a.layerStrandsList[1]->cardMeshProperties.cardSubdivisionsY = -1; },
         "layerStrandsList[1].cardMeshProperties.cardSubdivisionsY is -1, not between 1 and 256"},
        {"zero-columns",
         [](FurContainer& a) { a.layerStrandsList[0]->cardMeshProperties.cardSubdivisionsX = 0; },
         "cardSubdivisionsX is 0"},
        {"negative-skip", [](FurContainer& a) { a.furLods[1].skipStrandsCount = -3; },
         "furLods[1].skipStrandsCount is -3"},
        {"nan-distance", [&](FurContainer& a) { a.culledDistance = nan; }, "culledDistance is nan"},
        {"nan-curve",
         [&](FurContainer& a) {
             // The ease curve has keys at 0 and 1, so a key at 0.5 lands between them and is
             // reported as number 1.
             a.layerStrandsList[0]->clumpsModifiers[0]->attractionCurve.addKey({0.5f, nan});
         },
         "attractionCurve[1].value is nan"},
        {"no-iterations",
         [](FurContainer& a) { a.layerStrandsList[0]->verletSimulationSettings->constraintIterations = 0; },
         "verletSimulationSettings.constraintIterations is 0"},
    };
    // The case name becomes both the file name and the trace, so a failure inside the shared
    // helper can be told apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectFailure(saveEdited(std::string(c.name) + ".fur", c.edit), engine::StorageError::Unreadable,
                      c.message);
    }
}

TEST_F(FurAssetLoadFailure, FurThatWouldNotFitTheMemoryBudgetIsRefusedBeforeAnythingIsBuilt) {
    // A strand on a card of 256 x 256 quads takes 66049 vertices and 131072 triangles: about 24 MiB.
    const auto fineCards = [](std::size_t strands) {
        return [strands](FurContainer& a) {
            HairStrandLayer& layer = *a.layerStrandsList[0];
            layer.layerHairStrands.set(std::vector<HairStrand>(strands, strand(1.0f)));
            layer.cardMeshProperties.cardSubdivisionsX = 256;
            layer.cardMeshProperties.cardSubdivisionsY = 256;
        };
    };
    FurContainer fits;
    fill(fits);
    // Runs the edit directly on an asset in memory, so the estimate can be checked without a file.
    fineCards(21)(fits);
    // 21 strands, and the one clump guide of its first clump level with its 257 rows.
    EXPECT_EQ(FurAssetFormat::footprintBytes(fits),
              21 * (66049 * FurAssetFormat::BYTES_PER_VERTEX + 131072 * FurAssetFormat::BYTES_PER_TRIANGLE +
                    FurAssetFormat::BYTES_PER_STRAND) +
                  257 * FurAssetFormat::BYTES_PER_CLUMP_POINT + FurAssetFormat::BYTES_PER_STRAND);
    // 21 is the largest count that fits: 22 strands take 520 MiB, about 23.6 each, so 21 take
    // about 496 of the 512 allowed.
    const auto within = saveEdited("within.fur", fineCards(21));
    FurContainer loaded;
    EXPECT_TRUE(loaded.loadFromFile(within));

    // One strand more crosses the limit. The message lists every layer, including the one without
    // strands on its default card of 1 x 4 quads.
    expectFailure(
        saveEdited("beyond.fur", fineCards(22)), engine::StorageError::Unreadable,
        "drawing its fur (22 strands of cards of 256 x 256 quads, 0 strands of cards of 1 x 4 quads) "
        "would take 520 MiB, more than the 512 MiB allowed");
}

TEST_F(FurAssetLoadFailure, MalformedBodies) {
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> edit;
        const char* message;
    };
    // Each case breaks the type or shape of one entry, which a `FurContainer` could not do itself.
    // The id is 2 to the power of 40, beyond the 32 bits of the asset's id, so it must be refused
    // and not cut short.
    const Case cases[] = {
        {"truncated-records",
         [](nlohmann::json& body) {
             auto& bytes = body["layerStrandsList"][0]["layerHairStrands"].get_binary();
             // Two records make 456 bytes; cutting 5 leaves 451, one whole record and 223 bytes of
             // the next.
             bytes.resize(bytes.size() - 5);
         },
         "layerStrandsList[0].layerHairStrands is truncated: 451 bytes are not whole records of 228 bytes"},
        {"missing-layers", [](nlohmann::json& body) { body.erase("layerStrandsList"); },
         "layerStrandsList is missing"},
        {"layers-not-a-list", [](nlohmann::json& body) { body["layerStrandsList"] = 3; },
         "layerStrandsList is number, not a list"},
        {"strands-as-list",
         [](nlohmann::json& body) {
             // The braces build a JSON array of two numbers, hence "array" in the expected
             // message.
             body["layerStrandsList"][0]["layerHairStrands"] = {1, 2};
         },
         "layerHairStrands is array, not a byte string"},
        {"id-out-of-range", [](nlohmann::json& body) { body["id"] = 1LL << 40; }, "id is 1099511627776"},
        {"body-not-a-record", [](nlohmann::json& body) { body = "fur"; }, "the body is not a record"},
        {"card-not-a-record",
         [](nlohmann::json& body) { body["layerStrandsList"][1]["cardMeshProperties"] = 1; },
         "layerStrandsList[1].cardMeshProperties is not a record"},
        {"name-not-text", [](nlohmann::json& body) { body["layerStrandsList"][0]["layerName"] = 5; },
         "layerName is number, not a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectFailure(saveEditedBody(std::string(c.name) + ".fur", c.edit), engine::StorageError::Unreadable,
                      c.message);
    }
}

} // namespace
} // namespace PlumoGroomingTool
