/*
 * Checks that StrandRowLanes, which builds strand shapes and card rows in batches, gives bit for
 * bit what StrandShape gives for one strand at a time. variedStrands supplies a mix of ordinary
 * and edge-case strands, and the test runs them through every instruction set Highway has compiled
 * in and the machine supports, with and without clumps. StrandShape is the reference throughout,
 * so a change to its arithmetic has to be made in the lanes as well, down to the rounding.
 */
#include "PlumoGroomingTool/Shader/StrandRowLanes.h"
#include "PlumoGroomingTool/runtime/HairStrand.h"
#include "PlumoGroomingTool/runtime/HairStrandStruct.h"

#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <hwy/targets.h>
#include <random>
#include <vector>

using namespace PlumoGroomingTool;

namespace {

// Stricter than ==: 0.0 and -0.0 count as different, while NaNs with equal bits count as equal. It
// suits the vectors and matrices of floats used here, which have no padding bytes.
template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

/// Strands of every kind the shape treats apart, in a reproducible mix: groomed or not, bent (or with a bend
/// too small to count), twisted, erased, rooted outside the mesh or on a corner index that needs rounding,
/// clumped (or naming a clump past the guides).
std::vector<HairStrandStruct> variedStrands(std::size_t count, int meshVertices) {
    // One generator feeds all strands in turn, and some branches draw fewer numbers than others,
    // so changing a single case shifts the values of everything drawn after it.
    std::mt19937 random(5);
    const auto uniform = [&](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    std::vector<HairStrand> strands;
    for (std::size_t i = 0; i < count; ++i) {
        HairStrand s;
        const auto corner = [&] {
            return static_cast<float>(random() % static_cast<unsigned>(meshVertices));
        };
        // Strands 2, 8, 14 and so on get a fraction in the second corner: 7.4 has to be read as
        // vertex 7.
        s.triangles = {corner(), corner() + (i % 6 == 2 ? 0.4f : 0.0f), corner()};
        // Each weight is at least 0.1, so the sum is never near zero and the division makes the
        // three add up to 1.
        const glm::vec3 weights(uniform(0.1f, 1.0f), uniform(0.1f, 1.0f), uniform(0.1f, 1.0f));
        s.barycentricCoordinates = weights / (weights.x + weights.y + weights.z);
        // Strands 3, 10, 17 and so on get a width scale of zero.
        s.scaleMatrix = {i % 7 == 3 ? 0.0f : uniform(0.5f, 2.0f), uniform(0.5f, 3.0f), uniform(0.5f, 2.0f)};
        // Every fifth strand, from 1 on, keeps its default matrix. The fixed 0.3 in the axis keeps
        // its length from being zero before it is normalised.
        if (i % 5 != 1) {
            const glm::vec3 axis = glm::normalize(glm::vec3(uniform(-1, 1), uniform(-1, 1), 0.3f));
            s.rootAndOrientationMatrix = glm::rotate(glm::mat4(1.0f), uniform(-1.5f, 1.5f), axis);
            s.rootAndOrientationMatrix[3] =
                glm::vec4(uniform(-0.01f, 0.01f), 0.0f, uniform(-0.01f, 0.01f), 1.0f);
        }
        // The test for 3 comes first: strand 15 matches both conditions and gets 0, while 4 and 26
        // get the tiny bend.
        s.bend = {uniform(-1.0f, 1.0f), 0.0f, uniform(-1.0f, 1.0f),
                  i % 3 == 0 ? 0.0f : (i % 11 == 4 ? 1e-7f : uniform(-2.0f, 2.0f))};
        s.twist = {i % 4 == 0 ? 0.0f : uniform(-3.0f, 3.0f), 0.0f, 0.0f, 0.0f};
        s.clumpIndices = i % 4 == 0 ? -1 : static_cast<int>(random() % 6); // 5 names no guide
        s.clumpMask = uniform(-0.2f, 1.2f);
        if (i % 13 == 6) {
            // The largest valid index is meshVertices - 1, so this is the first one past the end.
            // It must follow the assignment of the corners above, which would overwrite it.
            s.triangles.y = static_cast<float>(meshVertices); // outside the mesh
        }
        strands.push_back(s);
    }
    std::vector<HairStrandStruct> records(count);
    const engine::ComputeBuffer buffer = HairStrandStruct::createBuffer(strands);
    const auto data = buffer.getData<HairStrandStruct>();
    std::copy(data.begin(), data.end(), records.begin());
    return records;
}

TEST(StrandRowLanes, EveryTargetBuildsTheSameShapesAndRowsAsOneStrandAtATime) {
    std::mt19937 random(3);
    const auto unit = [&] {
        return glm::normalize(glm::vec3(std::uniform_real_distribution<float>(-1, 1)(random), 0.3f,
                                        std::uniform_real_distribution<float>(-1, 1)(random)));
    };
    std::vector<MeshProperties> mesh;
    for (int i = 0; i < 16; ++i) {
        mesh.push_back({unit(), unit(), glm::vec4(unit(), 1.0f)});
    }
    // With the two parallel, their cross product vanishes, so no sideways direction can be derived
    // from them.
    mesh[3].sourceTangent = glm::vec4(mesh[3].sourceNormal, 1.0f); // a tangent along the normal
    std::vector<glm::vec4> guides;
    for (int i = 0; i < 5 * 4; ++i) {
        guides.emplace_back(unit(), i % 7 == 0 ? 0.0f : 1.0f);
    }
    const std::vector<float> attraction{0.0f, 0.5f, 1.3f}; // row 3 has none
    StrandRowLanes::Settings settings;
    settings.placement = {glm::translate(glm::rotate(glm::mat4(1.0f), 0.7f, glm::vec3(0, 1, 0)), {1, 2, 3}),
                          glm::mat3(glm::rotate(glm::mat4(1.0f), 0.7f, glm::vec3(0, 1, 0))), 1.5f, 1.8f};
    settings.sourceMesh = mesh;
    // Pairs a position along the strand with a clump row. The last two share t = 1 but name row 3,
    // which lies past the attraction list, and -1, which is no row at all.
    settings.rows = {{0.0f, 0}, {0.25f, 1}, {0.5f, 2}, {1.0f, 3}, {1.0f, -1}};
    settings.clumpPoints = guides;
    settings.attraction = attraction;
    settings.clumpRows = 4;
    // 37 strands: two full batches of 16 and a ragged one; on narrower targets more batches per call.
    const std::vector<HairStrandStruct> strands = variedStrands(37, static_cast<int>(mesh.size()));

    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        // Restricts Highway's dispatch to this one target, so the build below can't pick a better
        // one.
        hwy::SetSupportedTargetsForTest(target);
        for (const bool clumps : {false, true}) {
            settings.hasClumps = clumps;
            SCOPED_TRACE(testing::Message() << hwy::TargetName(target) << (clumps ? ", clumps" : ""));
            StrandRowLanes lanes;
            // With batches of 16, the 37 strands are built from 0, 16 and 32, the last call
            // holding only 5.
            for (std::size_t first = 0; first < strands.size(); first += StrandRowLanes::MAX_STRANDS) {
                const auto batch = std::span(strands).subspan(
                    first, std::min(StrandRowLanes::MAX_STRANDS, strands.size() - first));
                lanes.build(settings, batch);
                for (std::size_t s = 0; s < batch.size(); ++s) {
                    SCOPED_TRACE(testing::Message() << "strand " << first + s);
                    const StrandShape expected(batch[s], mesh, settings.placement);
                    const StrandShape shape = lanes.shape(s);
                    EXPECT_EQ(shape.valid(), expected.valid());
                    EXPECT_EQ(shape.visible(), expected.visible());
                    EXPECT_TRUE(sameBits(shape.surfaceNormal(), expected.surfaceNormal()));
                    for (std::size_t r = 0; r < settings.rows.size(); ++r) {
                        const StrandRowLanes::CardRow& card = settings.rows[r];
                        glm::vec3 centre;
                        glm::mat3 basis;
                        expected.row(card.t, centre, basis);
                        // Must come before the pull below overwrites the centre: point() gives the
                        // place on the strand without clumping, while lanes.row() includes it.
                        EXPECT_TRUE(sameBits(shape.point(card.t), centre)) << "row " << r;
                        if (clumps) {
                            centre = StrandShape::pullTowardGuide(centre, guides, attraction,
                                                                  settings.clumpRows, batch[s].clumpIndices,
                                                                  card.clumpRow, card.t, batch[s].clumpMask);
                        }
                        const StrandRow& row = lanes.row(s, r);
                        EXPECT_TRUE(sameBits(row.centre, centre)) << "row " << r;
                        // The basis is compared with the same reference in both passes, because
                        // clumping moves a row's centre and leaves its orientation alone.
                        EXPECT_TRUE(sameBits(row.basis, basis)) << "row " << r;
                        EXPECT_TRUE(sameBits(shape.rowBasis(card.t), basis)) << "row " << r;
                    }
                }
            }
        }
    }
    // Zero lifts the restriction again. Without it, later tests in this process would stay on the
    // last target of the loop.
    hwy::SetSupportedTargetsForTest(0);
}

} // namespace
