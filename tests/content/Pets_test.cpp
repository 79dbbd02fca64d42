/*
 * Checks the generated pets from three sides: the bytes of the model and fur files, the geometry
 * and atlas they are built on, and the fur as it is simulated and drawn. The file tests generate
 * everything afresh and compare it with what the build stored, so they hold only while generation
 * is deterministic. PetGeometry::partAt links the parts: it maps an atlas position to a body
 * piece, which tells where strands may grow, which piece owns a triangle and which mask texels to
 * shave. The fur tests share one fixture that sets up the renderer, a camera and the dog, then
 * compare captured frames or mean tip positions before and after a setting changes.
 */
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/FurMaterials.h"
#include "PlumoGroomingTool/runtime/FurAssetFormat.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "PlumoGroomingTool/runtime/MeshBufferData.h"
#include "content/fur/PetFur.h"
#include "content/pets/PetFiles.h"
#include "content/pets/PetGeometry.h"
#include "content/pets/PetGltfWriter.h"
#include "content/templates/PetTemplates.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/assets/GltfLoader.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/gl/RenderSystem.h"
#include "engine/storage/AtomicFile.h"
#include "support/Process.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

using namespace content;

namespace {

std::vector<PetBlueprint> allPets() {
    return {PetBlueprint::dog(), PetBlueprint::elephant(), PetBlueprint::cat()};
}

// The name differs from the PetFiles suite below because GoogleTest does not let TEST and TEST_F
// share a suite name.
class PetFilesTest : public plumo::test::TestWorld {};

TEST_F(PetFilesTest, TheBuiltFilesAreTheGeneratorsBytesAndLoadWithTheirSkins) {
    for (const PetBlueprint& pet : allPets()) {
        SCOPED_TRACE(pet.name);
        const std::vector<std::uint8_t> bytes = PetGltfWriter::write(pet, PetGeometry::generate(pet));
        // Generates a second time from scratch. If two runs could differ, the comparison with the
        // stored file below would fail at random.
        EXPECT_EQ(bytes, PetGltfWriter::write(pet, PetGeometry::generate(pet)))
            << "generation is reproducible";
        const std::filesystem::path file = PetFiles::directory() / (pet.name + ".glb");
        const auto stored = engine::AtomicFile::read(file);
        ASSERT_TRUE(stored.ok()) << stored.error();
        // The form of std::equal with both end iterators also compares the lengths, so a file that
        // is cut short or has extra bytes at its end fails too.
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), stored.value().begin(), stored.value().end()))
            << "the build wrote the generator's bytes";

        const engine::Result<engine::GltfModel> model = engine::GltfLoader::load(file);
        ASSERT_TRUE(model.ok()) << model.error();
        ASSERT_EQ(model->skins.size(), 1u);
        const engine::GltfModel::Skin& skin = model->skins.front();
        // Fatal, because the loop below uses one index for both lists. A joint is an index into
        // the model's nodes, and joint b must be blueprint bone b: the chest is later looked up in
        // the renderer's bones by its blueprint index.
        ASSERT_EQ(skin.joints.size(), pet.bones.size());
        for (std::size_t b = 0; b < pet.bones.size(); ++b) {
            EXPECT_EQ(model->nodes[static_cast<std::size_t>(skin.joints[b])].name, pet.bones[b].name);
        }
        // A negative index means the blueprint has no such bone. The animals differ in shape, but
        // each must have these names.
        for (const char* bone : {"Spine", "Neck", "Head", "Ear.L", "Ear.R", "Leg.FL", "Leg.BR", "Tail"}) {
            EXPECT_GE(pet.boneIndex(bone), 0) << bone;
        }
        ASSERT_EQ(model->meshes.size(), 1u);
        const engine::Mesh& mesh = *model->meshes.front().mesh;
        EXPECT_GT(mesh.vertexCount(), 2000);
        ASSERT_EQ(mesh.boneWeights().size(), static_cast<std::size_t>(mesh.vertexCount()));
        EXPECT_EQ(mesh.bindposes().size(), pet.bones.size());
        // Smooth weights: some vertices follow more than one bone, and every vertex's weights sum to 1.
        int blended = 0;
        for (const engine::BoneWeight& weight : mesh.boneWeights()) {
            EXPECT_NEAR(weight.weight.x + weight.weight.y + weight.weight.z + weight.weight.w, 1.0f, 1e-4f);
            // The y component is the second influence of a vertex, so a value above 0.05 means
            // that another bone visibly pulls at it. The check below wants this for more than one
            // vertex in twenty, for example over 150 of 3000.
            blended += weight.weight.y > 0.05f ? 1 : 0;
        }
        EXPECT_GT(blended, mesh.vertexCount() / 20);
        EXPECT_EQ(model->textures.size(), 2u) << "the dirty and the washed coat";
        std::vector<std::string> clips;
        for (const auto& clip : model->animations) {
            clips.push_back(clip->name);
        }
        // Compares the whole list, so a missing, additional or reordered clip fails.
        EXPECT_EQ(clips, (std::vector<std::string>{"Idle", "Shake", "WiggleIdle"}));
        // Instantiated, the body is a skinned renderer over the bones' objects.
        engine::GameObject& instance = model->instantiate();
        const auto* skinned = instance.getComponentInChildren<engine::SkinnedMeshRenderer>();
        ASSERT_NE(skinned, nullptr);
        EXPECT_EQ(skinned->bones.size(), pet.bones.size());
        // The idle clip breathes: the chest's scale changes over the loop.
        auto* player = instance.getComponent<engine::AnimationPlayer>();
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(player->play("Idle"));
        const engine::Ref<engine::Transform> chest =
            skinned->bones[static_cast<std::size_t>(pet.boneIndex("Chest"))];
        ASSERT_TRUE(chest);
        // Setting the time must pose the bones at once, since no frame runs in between. The first
        // scale is copied into a value because the second setTime changes the same transform; it
        // must be at least 0.02 larger in x than the second.
        player->setTime(0.6f);
        const glm::vec3 inhaled = chest->localScale();
        player->setTime(1.8f);
        EXPECT_GT(inhaled.x, chest->localScale().x + 0.02f);
    }
}

TEST(PetFiles, ABrokenModelFileIsReportedAndTheGeneratedModelUsed) {
    plumo::test::TempDir folder;
    const std::filesystem::path file = folder.path() / "broken.glb";
    // The text starts with the four letters that open every binary glTF file, so a loader that
    // looked only at those would accept it. The rejection has to come from what follows them.
    ASSERT_TRUE(engine::AtomicFile::write(file, std::string_view("glTF but not really")).ok());
    EXPECT_FALSE(engine::GltfLoader::load(file).ok());
    const auto generated = PetFiles::generatedModel(PetBlueprint::cat());
    ASSERT_TRUE(generated.ok()) << generated.error();
    EXPECT_EQ(generated->skins.size(), 1u);
}

TEST(PetTemplates, AScissorsStampIsABladeWidePatchInsideOneBodyPiece) {
    // The centre texel plus the radius on both sides: a radius of 12, for instance, would make a
    // stamp 25 texels wide.
    const int side = 2 * kScissorsStampRadius + 1;
    // A tenth of the coat's atlas side, whatever the mask's resolution.
    EXPECT_NEAR(static_cast<float>(side) / static_cast<float>(kShaveMaskSize), 0.1f, 0.01f);
    for (const PetBlueprint& pet : {PetBlueprint::dog(), PetBlueprint::cat()}) {
        // The atlas is a square grid with this many tiles along a side. Both integer divisions
        // round down, which makes the limit slightly stricter: a mask of 256 with 5 tiles a side
        // gives 51 texels per tile and a limit of 25.
        SCOPED_TRACE(pet.name);
        // At most half a body piece's tile: one stamp never shaves a whole piece.
        EXPECT_LE(side, kShaveMaskSize / PetGeometry::atlasTiles(pet.parts.size()) / 2);
    }
}

TEST(PetFiles, TheBuiltFurIsTheGroomScriptsBytesAndGrowsOnlyOnItsLayersPieces) {
    plumo::test::TempDir folder;
    const plumo::test::ProcessResult generated =
        plumo::test::runProgram("pet-generator", {"--out", folder.path().string()});
    ASSERT_EQ(generated.exitCode, 0) << generated.output;
    // The two lists run in parallel: surfaces[l] holds the kinds of body piece on which the
    // strands of layers[l] may be rooted. The layer order must match the order in the fur file.
    struct Case {
        PetBlueprint pet;
        std::vector<std::string> layers;
        std::vector<std::vector<PetSurface>> surfaces;
    };
    const std::vector<Case> cases = {
        {PetBlueprint::dog(),
         {"Wool", "Face"},
         {{PetSurface::Coat, PetSurface::Belly}, {PetSurface::Face, PetSurface::Marking}}},
        {PetBlueprint::cat(),
         {"Coat", "Face"},
         {{PetSurface::Coat, PetSurface::Belly}, {PetSurface::Face, PetSurface::Marking}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pet.name);
        for (const char* extension : {".fur", ".groom"}) {
            const auto fresh = engine::AtomicFile::read(folder.path() / (c.pet.name + extension));
            const auto built = engine::AtomicFile::read(PetFiles::directory() / (c.pet.name + extension));
            ASSERT_TRUE(fresh.ok()) << fresh.error();
            ASSERT_TRUE(built.ok()) << built.error();
            EXPECT_TRUE(fresh.value() == built.value()) << extension << ": the build wrote the same bytes";
        }
        PlumoGroomingTool::FurContainer fur;
        ASSERT_TRUE(PlumoGroomingTool::FurAssetFormat::load(folder.path() / (c.pet.name + ".fur"), fur).ok());
        // Fatal, because the loop indexes the loaded layers by the expected ones.
        ASSERT_EQ(fur.layerStrandsList.size(), c.layers.size());
        for (std::size_t l = 0; l < c.layers.size(); ++l) {
            const PlumoGroomingTool::HairStrandLayer& layer = *fur.layerStrandsList[l];
            EXPECT_EQ(layer.layerName, c.layers[l]);
            const auto strands = layer.layerHairStrands.get();
            EXPECT_GT(strands->size(), 800u);
            int stray = 0;
            for (const PlumoGroomingTool::HairStrand& strand : *strands) {
                // A strand's uv is its root's place on the atlas. It counts as stray when it lies
                // on no piece at all (a negative part) or on a piece whose surface the layer does
                // not list.
                const int part = PetGeometry::partAt(c.pet, strand.uv);
                const auto& allowed = c.surfaces[l];
                stray += part >= 0 && std::find(allowed.begin(), allowed.end(),
                                                c.pet.parts[static_cast<std::size_t>(part)].surface) !=
                                          allowed.end()
                             ? 0
                             : 1;
            }
            EXPECT_EQ(stray, 0) << c.layers[l] << ": strands off the layer's pieces (eyes, nose, mouth)";
        }
        // The coat is clumped: every strand follows a guide of the first clump level.
        const PlumoGroomingTool::HairStrandLayer& coat = *fur.layerStrandsList[0];
        ASSERT_FALSE(coat.clumpsModifiers.empty());
        // Valid guide indices run from 0 to guides - 1, so with 50 guides both -1 and 50 count as
        // unclumped. A strand with a valid guide but a mask of 0.2 or less counts too, as the
        // clump would hardly pull at it.
        const auto guides = static_cast<std::int32_t>(coat.clumpsModifiers[0]->clumps.size());
        int unclumped = 0;
        for (const PlumoGroomingTool::HairStrand& strand : *coat.layerHairStrands.get()) {
            unclumped +=
                strand.clumpIndices >= 0 && strand.clumpIndices < guides && strand.clumpMask > 0.2f ? 0 : 1;
        }
        EXPECT_EQ(unclumped, 0);
    }
}

TEST(PetGeometry, TheFacesSmallPiecesKeepTheirOutline) {
    // A triangle painted from an eye's, nose's, mouth's or tusk's tile must not reach where another piece
    // is nearer, nor another piece's triangle into theirs: made of whole grid triangles, an eye gets a
    // staircase edge with spurs up to a cell long.
    const auto small = [](const PetPart& part) {
        return part.surface == PetSurface::Eye || part.surface == PetSurface::Nose ||
               part.surface == PetSurface::Mouth || part.surface == PetSurface::Tusk;
    };
    for (const PetBlueprint& pet : allPets()) {
        SCOPED_TRACE(pet.name);
        const PetGeometry geometry = PetGeometry::generate(pet);
        float worst = 0.0f;
        for (std::size_t t = 0; t + 2 < geometry.indices.size(); t += 3) {
            // The mean uv of the three corners lies inside the triangle, so it names the owning
            // tile clearly where a single corner could sit on a tile's border.
            glm::vec2 uv(0.0f);
            for (std::size_t c = 0; c < 3; ++c) {
                uv += geometry.uvs[static_cast<std::size_t>(geometry.indices[t + c])] / 3.0f;
            }
            const int part = PetGeometry::partAt(pet, uv);
            ASSERT_GE(part, 0);
            const PetPart& own = pet.parts[static_cast<std::size_t>(part)];
            for (std::size_t c = 0; c < 3; ++c) {
                const glm::vec3& p = geometry.positions[static_cast<std::size_t>(geometry.indices[t + c])];
                for (const PetPart& other : pet.parts) {
                    // Pairs of two large pieces are left out. For a counted pair the difference is
                    // positive when the corner is nearer to the other piece: 0.004 from its own
                    // and 0.001 from the other gives 0.003, which is within the limit. A piece
                    // compared with itself gives 0.
                    if (small(own) || small(other)) {
                        worst =
                            std::max(worst, PetGeometry::distance(own, p) - PetGeometry::distance(other, p));
                    }
                }
            }
        }
        // A quarter of the 2 cm grid cell: where three pieces meet inside one triangle, their meeting point
        // is placed between the triangle's cuts.
        EXPECT_LT(worst, 0.005f);
    }
}

/// The dog with its drying fur, seen from its right side, headless.
class PetFurTest : public plumo::test::TestWorld {
protected:
    static constexpr int kSize = 200;

    // A fatal failure in here makes GoogleTest skip the test's body, so the tests can use camera
    // and fur without null checks.
    void SetUp() override {
        const engine::RenderStartResult started = engine::RenderSystem::start({true, kSize, kSize, "pets"});
        ASSERT_TRUE(started.ok()) << started.error;
        PlumoGroomingTool::registerComputeShaders();
        PlumoGroomingTool::registerFurMaterials();
        engine::GameObject& cameraObject = engine::GameObject::create("Main Camera");
        cameraObject.setTag("MainCamera");
        // The camera looks along -x at almost the height of its target, so the dog's length (z)
        // runs across the picture. That is what lets the shaving test treat the left and right
        // halves as front and back.
        cameraObject.transform().setPosition({2.6f, 0.7f, 0.05f});
        cameraObject.transform().lookAt({0.0f, 0.62f, 0.05f});
        camera = &cameraObject.addComponent<engine::Camera>();
        // beyondSilhouette takes near-black pixels as empty background, so the clear colour has to
        // stay black.
        camera->clearColor = {0.0f, 0.0f, 0.0f, 1.0f};

        const auto model = PetFiles::model(dog);
        ASSERT_NE(model, nullptr);
        engine::GameObject& instance = model->instantiate();
        auto* skinned = instance.getComponentInChildren<engine::SkinnedMeshRenderer>();
        ASSERT_NE(skinned, nullptr);
        skinned->updateWhenOffscreen = true;
        auto skin = std::make_shared<engine::Material>(std::string(engine::Material::kLit));
        skin->setColor({0.8f, 0.3f, 0.3f, 1.0f});
        skinned->setSharedMaterial(skin);
        auto white = std::make_shared<engine::Texture2D>(1, 1);
        white->setPixel(0, 0, glm::vec4(1.0f));
        fur = &PetFur::addRenderer(skinned->gameObject(), PetFiles::fur(dog), white);
    }
    void TearDown() override { engine::RenderSystem::stop(); }

    /// Mean position of the strands' tips (the top row of every card) after `frames` frames.
    glm::vec3 meanTip(int frames) {
        runFrames(frames);
        const engine::ComputeBuffer& buffer = fur->renderersController.hairMeshBuffer;
        // The vector's size decides how much can be read back, so it is worked out from the
        // buffer's bytes. MeshBufferData must match the layout of the vertices in that buffer.
        std::vector<PlumoGroomingTool::MeshBufferData> vertices(buffer.sizeBytes() /
                                                                sizeof(PlumoGroomingTool::MeshBufferData));
        buffer.getData(vertices);
        // Summed in double precision: the tests look for shifts of about a millimetre, which
        // rounding in a long float sum could blur.
        glm::dvec3 sum(0.0);
        int tips = 0;
        for (const auto& vertex : vertices) {
            if (vertex.uv2.y > 0.999f) {
                sum += glm::dvec3(vertex.vertices);
                ++tips;
            }
        }
        EXPECT_GT(tips, 1000);
        // The expectation above does not stop the test, so an empty count still needs a guard
        // against dividing by zero.
        return tips > 0 ? glm::vec3(sum / static_cast<double>(tips)) : glm::vec3(0.0f);
    }

    // Returns a reference to the renderer's own settings, so a test can change the motion between
    // two measurements of the same fur.
    PlumoGroomingTool::VerletSimulationSettings& motion() {
        return *fur->furRendererSettings->verletSimulationSettings;
    }

    /// Pixels inside `columns` that the bare body leaves black and the fur covers.
    static int beyondSilhouette(const engine::FrameCapture& bare, const engine::FrameCapture& furry, int x0,
                                int x1) {
        // The channels are added as int, so the sum cannot wrap at 255. A pixel of (10, 10, 10)
        // still counts as black, and (10, 10, 11) counts as lit.
        const auto lit = [](glm::u8vec4 p) { return p.r + p.g + p.b > 30; };
        int beyond = 0;
        for (int y = 0; y < kSize; ++y) {
            // x1 is exclusive, so the halves 0 to 100 and 100 to 200 share no column.
            for (int x = x0; x < x1; ++x) {
                beyond += !lit(bare.pixel(x, y)) && lit(furry.pixel(x, y)) ? 1 : 0;
            }
        }
        return beyond;
    }

    engine::FrameCapture render(int frames = 3) {
        runFrames(frames);
        return engine::RenderSystem::captureFrame();
    }

    PetBlueprint dog = PetBlueprint::dog();
    // Both pointers are set in SetUp and refer to components that belong to their game objects;
    // the fixture does not own them.
    engine::Camera* camera = nullptr;
    PlumoGroomingTool::FurRenderer* fur = nullptr;
};

TEST_F(PetFurTest, ShavedFurIsShortAndUnshavedFurKeepsItsLength) {
    // With movement off, the three captures can be compared pixel by pixel: swaying strands would
    // change the counts without any shaving.
    motion().enableMovement = false;
    fur->setEnabled(false);
    const engine::FrameCapture bare = render();
    fur->setEnabled(true);
    auto mask = std::make_shared<engine::Texture2D>(256, 256);
    // White means full length and black means shaved, so the fur starts out uncut.
    mask->setPixels(std::vector<glm::vec4>(256 * 256, glm::vec4(1.0f)));
    mask->apply();
    fur->material->setTexture("_MainTexture", mask);
    const engine::FrameCapture before = render();

    // Shave the back half of the dog: every texel of its atlas whose place on its body piece lies behind
    // the middle of the body (capsules are unrolled from their first end to their second along v).
    const int tiles = PetGeometry::atlasTiles(dog.parts.size());
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // Half a texel is added to sample the texel's centre; its corner could fall on the
            // border between two tiles.
            const glm::vec2 uv((x + 0.5f) / 256.0f, (y + 0.5f) / 256.0f);
            const int part = PetGeometry::partAt(dog, uv);
            if (part < 0) {
                continue;
            }
            const PetPart& piece = dog.parts[static_cast<std::size_t>(part)];
            // A piece that is not a capsule is judged as a whole by the z of its point a, so it is
            // shaved completely or not at all.
            float z = piece.a.z;
            if (piece.kind == PetPart::Kind::Capsule) {
                // The fraction is the place within the tile: uv.y 0.7 with 4 tiles gives 2.8, so
                // 0.8 of the way along the piece.
                const float along = glm::fract(uv.y * static_cast<float>(tiles));
                const float length = glm::length(piece.b - piece.a);
                // The unrolled length includes both round caps and starts one radius before a.
                // With a distance of 0.4 from a to b and a radius of 0.1, 0.8 of the way is 0.8 *
                // 0.6 - 0.1 = 0.38 past a. Multiplying by the z of the axis direction turns that
                // into a shift in z.
                z += (along * (length + 2.0f * piece.radius) - piece.radius) *
                     glm::normalize(piece.b - piece.a).z;
            }
            if (z < -0.05f) {
                mask->setPixel(x, y, {0.0f, 0.0f, 0.0f, 1.0f});
            }
        }
    }
    // The material already holds this texture, so it is enough to apply the new pixels; it is not
    // set again.
    mask->apply();
    const engine::FrameCapture after = render();

    // Which side of the picture the tail is on, by where the camera sees it.
    const glm::vec3 tail = camera->worldToScreenPoint({0.0f, 0.8f, -0.6f});
    const bool tailOnLeft = tail.x < kSize / 2.0f;
    const int left[2] = {0, kSize / 2};
    const int right[2] = {kSize / 2, kSize};
    const int* back = tailOnLeft ? left : right;
    const int* front = tailOnLeft ? right : left;
    const int backBefore = beyondSilhouette(bare, before, back[0], back[1]);
    const int backAfter = beyondSilhouette(bare, after, back[0], back[1]);
    const int frontBefore = beyondSilhouette(bare, before, front[0], front[1]);
    const int frontAfter = beyondSilhouette(bare, after, front[0], front[1]);
    // Fatal, because the ratio below means little without enough fur to lose. With 500 pixels
    // before, fewer than 300 may remain after shaving.
    ASSERT_GT(backBefore, 300) << "the fur stands out beyond the body";
    EXPECT_LT(backAfter, backBefore * 6 / 10) << backBefore << " -> " << backAfter;
    // The tolerance is a tenth plus 5 pixels, so 400 pixels before allow a difference of 45.
    EXPECT_NEAR(frontAfter, frontBefore, frontBefore / 10 + 5) << "the unshaved front keeps its fur";
}

TEST_F(PetFurTest, WindBlowsTheTipsAlongTheDryersHeading) {
    auto& wind = fur->furRendererSettings->windProperties;
    wind.windStrength = 0.0f;
    // Measured without wind first, as the reference for both directions. The simulation is not
    // reset between measurements: each one runs 40 frames on from the last pose, so the west wind
    // has to push the tips back past their resting place.
    const glm::vec3 still = meanTip(40);
    wind.windStrength = 0.8f;
    wind.gustFrequency = 0.8f;
    wind.windDirectionDegree = 90.0f; // along +x
    const glm::vec3 east = meanTip(40);
    wind.windDirectionDegree = 270.0f; // along -x
    const glm::vec3 west = meanTip(40);
    EXPECT_GT(east.x - still.x, 0.0015f) << "still " << still.x << ", east " << east.x;
    EXPECT_LT(west.x - still.x, -0.0015f) << "still " << still.x << ", west " << west.x;
}

TEST_F(PetFurTest, WetFurHangsLowerThanDryFur) {
    // The values of a dry and of a soaked pet's coat.
    motion().gravity = {0.0f, -0.5f, 0.0f};
    motion().stiffnessRoot = 10.0f;
    motion().stiffnessTip = 4.0f;
    // The dry mean is taken before the settings change, and the same strands then run on for 60
    // frames with ten times the gravity and far less stiffness. Their tips must sink by more than
    // 0.005, a quarter of the 2 cm grid cell.
    const glm::vec3 dry = meanTip(60);
    motion().gravity = {0.0f, -5.0f, 0.0f};
    motion().stiffnessRoot = 1.0f;
    motion().stiffnessTip = 0.0f;
    const glm::vec3 wet = meanTip(60);
    EXPECT_LT(wet.y, dry.y - 0.005f) << "dry " << dry.y << ", wet " << wet.y;
}

} // namespace
