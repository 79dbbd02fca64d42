/*
 * Exercises fur authoring from strand placement through brush strokes, undo, saving and deletion,
 * plus the refusal of damaged groom files. The scene tests build a small plane, and those that
 * need strands run frames until placement has finished. Strokes are applied directly through the
 * creator, without mouse input, and results are read from the GPU records or from the asset lists.
 * Strands and grooms are matched by index throughout, so both lists must keep the same order and
 * length.
 */
#include "AuthoringScene.h"
#include "PlumoGroomingTool/authoring/FurCreatorExtensions.h"
#include "PlumoGroomingTool/authoring/GroomAssetFormat.h"
#include "PlumoGroomingTool/authoring/PaintType.h"
#include "PlumoGroomingTool/runtime/MeshBaker.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

using namespace PlumoGroomingTool;

namespace {

// Adds a fixed brush stroke and a strand picker to the authoring scene. Both rely on the test
// plane being centred on the origin with its normal along +y.
class FurCreatorTest : public plumo::test::AuthoringScene {
protected:
    /// A dab of `kind` at the plane's centre, stroking along +x.
    static void dab(FurCreator& creator, PaintType kind) {
        MeshProperties hit;
        hit.sourceVertex = {0.0f, 0.0f, 0.0f};
        hit.sourceNormal = {0.0f, 1.0f, 0.0f};
        creator.paintGroom(static_cast<int>(kind), hit, {-0.05f, 0.0f, 0.0f}, {0.3f, 0.0f, 0.0f},
                           kind == PaintType::SMOOTH);
    }

    /// Index of the strand rooted nearest to the plane's centre, and of one far away from it.
    static std::pair<std::size_t, std::size_t> centreAndFar(const std::vector<HairStrand>& strands,
                                                            const engine::Mesh& mesh) {
        // Each root is the barycentric blend of its triangle's three vertices, and its length is
        // the distance from the centre because the plane is centred on the origin. Ties keep the
        // earlier strand, and an empty list yields index 0 twice, so callers check the count
        // first.
        std::size_t centre = 0;
        std::size_t far = 0;
        float best = 1e9f;
        float worst = 0.0f;
        for (std::size_t i = 0; i < strands.size(); ++i) {
            glm::vec3 root(0.0f);
            for (int c = 0; c < 3; ++c) {
                root += mesh.vertices()[static_cast<std::size_t>(strands[i].triangles[c])] *
                        strands[i].barycentricCoordinates[c];
            }
            const float d = glm::length(root);
            if (d < best) {
                best = d;
                centre = i;
            }
            if (d > worst) {
                worst = d;
                far = i;
            }
        }
        return {centre, far};
    }
};

} // namespace

// Strokes every listed brush at the centre and compares the groom records before and after: the
// centre strand must change in the brush's own way, while a strand near the rim must keep every
// byte.
TEST_F(FurCreatorTest, PlacesStrandsAndEveryBrushChangesOnlyTheGroomsUnderIt) {
    const auto mesh = plumo::test::plane(10, 1.0f);
    FurCreator& creator = addFurCreator(mesh, 0.02f);
    ASSERT_TRUE(runUntilPlaced());
    const auto& fur = creator.getFurRenderer()->furContainer;
    ASSERT_EQ(fur->layerStrandsList.size(), 1u);
    const std::size_t count = fur->layerStrandsList[0]->layerHairStrands.size();
    ASSERT_GT(count, 100u);
    EXPECT_EQ(creator.groomContainer->layers[0]->strandsGroomOneToOne.size(), count);
    // The indices come from the asset's strand list but are used below on the GPU grooms and
    // strand records, which works only while all three share one order.
    const auto [centre, far] = centreAndFar(*fur->layerStrandsList[0]->layerHairStrands.get(), *mesh);

    // The plane has side 1, so its corners lie about 0.7 from the centre, well outside this brush.
    // At full opacity a single dab is expected to reach its target value, which is why the checks
    // below can ask for 0.9 exactly, within a small tolerance. The clump target of 0.1 differs
    // from the general magnitude, so mixing up the two settings would show.
    creator.painterProperties->brushSize = 0.2f;
    creator.painterProperties->brushOpacity = 1.0f;
    creator.painterProperties->painterMagnitudeIntensity = 0.9f;
    creator.painterProperties->clumpMaskIntensity = 0.1f;
    creator.painterProperties->overrideColor = {1.0f, 0.0f, 0.0f, 1.0f};
    struct Case {
        PaintType kind;
        std::function<bool(const StrandGroomStruct& before, const StrandGroomStruct& after)> changed;
    };
    // The order matters, because no case restores the grooms. Height and twist are raised before
    // the reset brush has to lower them, the mask is set before fur is added back, and deletion
    // comes last so that the centre strand is still erased when the strand records are checked
    // after the loop.
    const std::vector<Case> cases = {
        {PaintType::HEIGHT, [](auto& b, auto& a) { return a.scale.y > b.scale.y + 0.3f; }},
        {PaintType::WIDTH, [](auto& b, auto& a) { return a.scale.x > b.scale.x + 0.3f; }},
        {PaintType::RAISE, [](auto&, auto& a) { return std::abs(a.raise - 0.9f) < 1e-4f; }},
        {PaintType::WIND_MAX_DISTANCE,
         [](auto&, auto& a) { return std::abs(a.windContribution - 0.9f) < 1e-4f; }},
        {PaintType::CLUMPING_MASK, [](auto&, auto& a) { return std::abs(a.clumpMask - 0.1f) < 1e-4f; }},
        {PaintType::DIRECTION_ROOT, [](auto&, auto& a) { return a.flowDirectionRoot.x > 0.9f; }},
        {PaintType::DIRECTION_BEND, [](auto&, auto& a) { return a.flowDirectionBend.x > 0.9f; }},
        {PaintType::DIRECTION_ORIENTATION,
         [](auto&, auto& a) { return a.flowDirectionOrientation.x > 0.9f; }},
        {PaintType::TWIST, [](auto&, auto& a) { return std::abs(a.twist.x - 1.0f) < 1e-4f; }},
        {PaintType::COLOR_OVERRIDE, [](auto&, auto& a) { return a.overrideColor.r > 0.99f; }},
        {PaintType::ATTRACT, [](auto&, auto& a) { return a.flowDirectionRoot.x > 0.9f; }},
        {PaintType::RESET, [](auto& b, auto& a) { return a.scale.y < b.scale.y && a.twist.x < b.twist.x; }},
        {PaintType::SMOOTH, [](auto& b, auto& a) { return a.scale.y != b.scale.y; }},
        {PaintType::MASK, [](auto&, auto& a) { return a.isErased >= 0.5f; }},
        {PaintType::ADD_FUR, [](auto&, auto& a) { return a.isErased == 0.0f; }},
        {PaintType::DELETE_FUR, [](auto&, auto& a) { return a.isErased == 1.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // A narrow dab with magnitude 0 lowers the height around the centre only, so smoothing has
        // differing neighbours to blend. The wide brush and the 0.9 magnitude are then put back
        // for this case and the ones after it.
        if (c.kind == PaintType::SMOOTH) { // make the neighbourhood uneven first
            creator.painterProperties->brushSize = 0.05f;
            creator.painterProperties->painterMagnitudeIntensity = 0.0f;
            dab(creator, PaintType::HEIGHT);
            creator.painterProperties->brushSize = 0.2f;
            creator.painterProperties->painterMagnitudeIntensity = 0.9f;
        }
        creator.painterProperties->type = static_cast<int>(c.kind);
        // Taken after the preparation above, so the comparison covers the tested stroke alone.
        const auto before = grooms(creator);
        dab(creator, c.kind);
        const auto after = grooms(creator);
        // Holds for the delete brush too: it only marks a groom as erased and leaves the record in
        // place. Stopping here on a mismatch keeps the indexing below within bounds.
        ASSERT_EQ(after.size(), count);
        EXPECT_TRUE(c.changed(before[centre], after[centre]));
        // Comparing whole records catches a change in any field, not just the one this brush is
        // meant to alter.
        EXPECT_EQ(std::memcmp(&before[far], &after[far], sizeof(StrandGroomStruct)), 0)
            << "outside the brush";
    }
    // The strand records follow their grooms: the deleted centre strand is erased, the far one is not.
    const auto records = strands(creator);
    // No frame runs between the last dab and this read, so the strand records have to be current
    // straight after a stroke.
    EXPECT_EQ(records[centre].scaleMatrix[0][0], 0.0f);
    EXPECT_GT(records[far].scaleMatrix[0][0], 0.0f);
}

// Records the groom before the first of three strokes and after each one, giving states 0 to 3,
// then steps back and forward through them and finally checks that the last state survives saving
// and loading.
TEST_F(FurCreatorTest, UndoAndRedoAcrossStrokesAndSaveRoundTrip) {
    const auto mesh = plumo::test::plane(6, 1.0f);
    FurCreator& creator = addFurCreator(mesh, 0.03f);
    ASSERT_TRUE(runUntilPlaced());
    creator.painterProperties->brushSize = 0.3f;
    creator.painterProperties->brushOpacity = 1.0f;
    const auto runFrame = [this] { runFrames(1); };

    std::vector<std::vector<StrandGroom>> states;
    for (const float height : {0.9f, 0.1f, 0.6f}) {
        // The asset's groom list is copied only after finalizing, here and in the loops below. The
        // callback lets that call advance frames itself.
        FurCreatorExtensions::finalizeGroom(creator, runFrame);
        states.push_back(*creator.groomContainer->layers[0]->strandsGroomOneToOne.get());
        // Appended before the stroke, so entry 0 holds the untouched groom and entries 1 and 2
        // hold the results of the first two strokes.
        creator.undoRecorder.appendUndo(creator.groomContainer.get());
        creator.painterProperties->painterMagnitudeIntensity = height;
        dab(creator, PaintType::HEIGHT);
    }
    FurCreatorExtensions::finalizeGroom(creator, runFrame);
    states.push_back(*creator.groomContainer->layers[0]->strandsGroomOneToOne.get());
    // If the last stroke changed nothing, the undo comparisons could pass without restoring
    // anything.
    EXPECT_NE(states[3], states[2]);

    // The three entries above stop at state 2. This snapshot supplies state 3, which the redo loop
    // expects to find at position 3.
    creator.undoRecorder.snapshotForRedo(creator.groomContainer.get());
    // The current groom is state 3, so undoing starts at position 2. The redo loop starts at 1
    // because this one ends at 0.
    for (int position = 2; position >= 0; --position) { // undo three times
        creator.undoRecorder.undoIndex = position;
        creator.pushUndo();
        runFrames(2);
        FurCreatorExtensions::finalizeGroom(creator, runFrame);
        EXPECT_EQ(*creator.groomContainer->layers[0]->strandsGroomOneToOne.get(), states[position]);
    }
    for (int position = 1; position <= 3; ++position) { // and redo them
        creator.undoRecorder.undoIndex = position;
        creator.pushUndo();
        runFrames(2);
        FurCreatorExtensions::finalizeGroom(creator, runFrame);
        EXPECT_EQ(*creator.groomContainer->layers[0]->strandsGroomOneToOne.get(), states[position]);
    }

    plumo::test::TempDir dir;
    const auto furPath = dir.path() / "pet.fur";
    ASSERT_TRUE(FurCreatorExtensions::saveFurContainer(creator, furPath));
    FurContainer fur;
    ASSERT_TRUE(fur.loadFromFile(furPath));
    GroomContainer groom;
    // The groom is loaded against the fur it belongs to, so the fur file has to be read first. The
    // redo loop ended on state 3, which is therefore the state the file must contain.
    ASSERT_TRUE(groom.loadFromFile(FurCreatorExtensions::groomPathFor(furPath), fur));
    EXPECT_EQ(*groom.layers[0]->strandsGroomOneToOne.get(), states[3]);
    EXPECT_EQ(*fur.layerStrandsList[0]->layerHairStrands.get(),
              *creator.getFurRenderer()->furContainer->layerStrandsList[0]->layerHairStrands.get());
}

// Loads several damaged or mismatched files and requires both a fitting error message and an
// untouched target each time. The containers are filled by hand with four strands and four grooms,
// so no scene or placement is needed.
TEST_F(FurCreatorTest, DamagedGroomFilesAreRefusedAndChangeNothing) {
    plumo::test::TempDir dir;
    FurContainer fur;
    auto layer = std::make_shared<HairStrandLayer>();
    layer->layerHairStrands.set(std::vector<HairStrand>(4));
    fur.layerStrandsList.push_back(layer);
    GroomContainer groom;
    groom.layers[0]->strandsGroomOneToOne.set(std::vector<StrandGroom>(4, StrandGroom::zero()));
    const auto good = dir.path() / "good.groom";
    ASSERT_TRUE(groom.saveToFile(good, fur));
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});

    const auto write = [&](const std::string& name, const std::string& content) {
        const auto path = dir.path() / name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    };
    GroomContainer other;
    other.layers[0]->strandsGroomOneToOne.set(std::vector<StrandGroom>(4, StrandGroom::zero()));
    ASSERT_TRUE(other.saveToFile(dir.path() / "other.groom", fur));
    // One strand fewer than the file has grooms, so an intact groom file must still be refused
    // when paired with this fur.
    FurContainer furOfThree;
    furOfThree.layerStrandsList.push_back(std::make_shared<HairStrandLayer>());
    furOfThree.layerStrandsList[0]->layerHairStrands.set(std::vector<HairStrand>(3));

    // A NaN inside the first groom record: find the 320-byte string of the four grooms (CBOR header
    // 0x59 0x01 0x40) and poison the raise of the first.
    std::string poisoned = bytes;
    std::size_t records = poisoned.find(std::string("\x59\x01\x40", 3));
    ASSERT_NE(records, std::string::npos);
    // Skips the three header bytes. The 320 bytes that follow are four records of 80 bytes each,
    // so an offset of 32 stays inside the first one.
    records += 3;
    const float nan = std::nanf("");
    // Overwriting in place keeps every length valid, so the file still parses and only a check of
    // the values themselves can reject it.
    std::memcpy(poisoned.data() + records + 32, &nan, sizeof nan);

    struct Case {
        std::filesystem::path file;
        const FurContainer* fur;
        const char* says;
    };
    for (const Case& c :
         {Case{write("truncated.groom", bytes.substr(0, bytes.size() / 2)), &fur, "groom asset"},
          Case{write("empty.groom", ""), &fur, "groom asset"},
          Case{write("nan.groom", poisoned), &fur, "not a finite number"},
          Case{good, &furOfThree, "grooms for 3 strands"},
          Case{dir.path() / "missing.groom", &fur, "groom asset"}}) {
        SCOPED_TRACE(c.file.string());
        GroomContainer target;
        // A marker set before loading. Finding it unchanged, with the groom list still empty,
        // shows that a refused load did not leave partial data behind.
        target.worldScale = 3.0f;
        const engine::Status status = target.loadFromFile(c.file, *c.fur);
        EXPECT_FALSE(status);
        EXPECT_NE(status.error().find(c.says), std::string::npos) << status.error();
        EXPECT_EQ(target.worldScale, 3.0f);
        EXPECT_TRUE(target.layers[0]->strandsGroomOneToOne.empty());
    }
    // A fur asset is not a groom asset.
    ASSERT_TRUE(fur.saveToFile(dir.path() / "pet.fur"));
    GroomContainer target;
    // The file is intact, so the error kind must name the wrong asset type rather than report
    // damage.
    EXPECT_EQ(target.loadFromFile(dir.path() / "pet.fur", fur).kind(), engine::StorageError::WrongType);
}

TEST_F(FurCreatorTest, SwappingTheFurAssetRemovesTheAuthoringComponent) {
    FurCreator& creator = addFurCreator(plumo::test::plane(2, 1.0f), 0.2f);
    // Kept because the swap removes the creator component; after that frame the creator reference
    // must not be used, while the object remains.
    engine::GameObject& object = creator.gameObject();
    ASSERT_TRUE(runUntilPlaced());
    object.getComponent<FurRenderer>()->furContainer = std::make_shared<FurContainer>();
    runFrames(1);
    EXPECT_EQ(object.getComponent<FurCreator>(), nullptr);
}

// Checks the spacing and width conversions against fixed numbers, then deletes two separate
// patches for good and verifies the counts and the order of the removed strands.
TEST_F(FurCreatorTest, SpacingAndWidthValuesAndPermanentDeletion) {
    FurCreator& creator = addFurCreator(plumo::test::plane(4, 1.0f), 0.06f);
    ASSERT_TRUE(runUntilPlaced());
    GroomContainer& groom = *creator.groomContainer;
    AddStrandsSequence sequence(creator);
    struct Case {
        float spacing, worldScale, expected;
    };
    // One sequence object serves all cases, so it must read the spacing and scale afresh on each
    // call. Doubling the world scale halves the result, from 0.025 to 0.0125, while the tiny
    // spacing comes back unchanged.
    for (const Case c :
         {Case{0.0007f, 1.0f, 0.0007f}, Case{0.01f, 1.0f, 0.025f}, Case{0.01f, 2.0f, 0.0125f}}) {
        groom.layers[0]->distanceBetweenStrands = c.spacing;
        groom.worldScale = c.worldScale;
        EXPECT_FLOAT_EQ(sequence.getInterpolatedStrandsDistance(), c.expected);
    }
    // The last case left the scale at 2, so it is put back before the strokes below.
    groom.worldScale = 1.0f;
    EXPECT_FLOAT_EQ(FurCreator::getInterpolatedWidth(0.05f, 0.1f, 15.0f), 0.05f);
    // Above the limit of 0.1 the excess is multiplied by 15: 0.1 + (0.2 - 0.1) * 15 = 1.6. The
    // width of 0.05 on the line before lies under the limit and stays as it is.
    EXPECT_FLOAT_EQ(FurCreator::getInterpolatedWidth(0.2f, 0.1f, 15.0f), 1.6f);

    // Delete the fur under a dab, twice: the erased strands move, with their grooms, behind the kept ones,
    // the first batch ahead of the second.
    const auto& fur = *creator.getFurRenderer()->furContainer;
    const std::size_t count = fur.layerStrandsList[0]->layerHairStrands.size();
    creator.painterProperties->brushSize = 0.2f;
    // The hits built below set no surface normal, so the brush must not compare normals.
    creator.painterProperties->isNormalIgnored = true;
    std::vector<std::size_t> deleted;
    // The two patches lie on opposite sides of x = 0, so the sign of a strand's x later tells
    // which batch removed it.
    for (const glm::vec3 centre : {glm::vec3(-0.3f, 0.0f, 0.0f), glm::vec3(0.3f, 0.0f, 0.0f)}) {
        MeshProperties hit;
        hit.sourceVertex = centre;
        creator.paintGroom(static_cast<int>(PaintType::DELETE_FUR), hit, centre, centre, false);
        bool done = false;
        creator.permanentlyDeleteMaskedStrands([&done] { done = true; });
        // Deletion reports completion through the callback, so frames run until the flag is set,
        // 60 at most. The flag is captured by reference and must outlive the operation.
        for (int frame = 0; frame < 60 && !done; ++frame) {
            runFrames(1);
        }
        ASSERT_TRUE(done);
        runFrames(3);
        // The list accumulates, so the first entry is the size of batch one and the second is the
        // total of both.
        deleted.push_back(groom.layers[0]->permanentlyDeletedStrands.size());
    }
    ASSERT_GT(deleted[0], 0u);
    ASSERT_GT(deleted[1], deleted[0]);
    // Kept and deleted strands together must equal the original count, so none is lost or stored
    // twice.
    EXPECT_EQ(fur.layerStrandsList[0]->layerHairStrands.size() + deleted[1], count);
    EXPECT_EQ(groom.layers[0]->strandsGroomOneToOne.size(), fur.layerStrandsList[0]->layerHairStrands.size());
    const auto strands = groom.layers[0]->permanentlyDeletedStrands.get();
    const auto& vertices = creator.getFurRenderer()->meshBaker->sourceMesh->vertices();
    for (std::size_t i = 0; i < strands->size(); ++i) {
        const HairStrand& s = (*strands)[i];
        const float x = vertices[static_cast<std::size_t>(s.triangles.x)].x * s.barycentricCoordinates.x +
                        vertices[static_cast<std::size_t>(s.triangles.y)].x * s.barycentricCoordinates.y +
                        vertices[static_cast<std::size_t>(s.triangles.z)].x * s.barycentricCoordinates.z;
        // The first batch was cut at negative x and must fill the indices below its own size, with
        // the second batch after it.
        EXPECT_EQ(x < 0.0f, i < deleted[0]) << i;
    }
}

TEST_F(FurCreatorTest, LeavingTheWindBrushSwitchesToHeightOnlyFromTheWindBrush) {
    FurCreator& creator = addFurCreator(plumo::test::plane(2, 1.0f), 0.2f);
    // Switched on first, so the call with the raise brush has something to preserve and the call
    // with the wind brush has something to clear.
    creator.getFurRenderer()->drawWindContribution = true;
    creator.painterProperties->type = static_cast<int>(PaintType::RAISE);
    FurCreatorExtensions::clearWindSelection(creator);
    EXPECT_EQ(creator.painterProperties->type, static_cast<int>(PaintType::RAISE));
    EXPECT_TRUE(creator.getFurRenderer()->drawWindContribution);
    creator.painterProperties->type = static_cast<int>(PaintType::WIND_MAX_DISTANCE);
    FurCreatorExtensions::clearWindSelection(creator);
    EXPECT_EQ(creator.painterProperties->type, static_cast<int>(PaintType::HEIGHT));
    EXPECT_FALSE(creator.getFurRenderer()->drawWindContribution);
}
