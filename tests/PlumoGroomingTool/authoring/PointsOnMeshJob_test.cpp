/*
 * Tests the scatter of strand roots over a mesh and the barycentric weights that tie a root to its
 * triangle. A job gets its mesh and spacing, runs on a worker thread through start, and has its
 * results read after isCompleted turns true. Whole runs are checked for spacing, repeatability,
 * masking and inherited grooms; single steps are called directly where exact numbers are known.
 */
#include "AuthoringScene.h"
#include "PlumoGroomingTool/authoring/Barycentric.h"
#include "PlumoGroomingTool/authoring/PointsOnMeshJob.h"
#include "engine/render/Texture2D.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace PlumoGroomingTool;

namespace {

/// Runs `job` to completion (at most 10 s).
bool finish(PointsOnMeshJob& job) {
    job.start();
    // The acquire load makes what the worker wrote before a matching release store visible here,
    // so the output vectors may be read once it returns true.
    for (int i = 0; i < 1000 && !job.isCompleted.load(std::memory_order_acquire); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return job.isCompleted.load(std::memory_order_acquire);
}

// Rebuilds the root position from the strand's three vertex indices and its weights, in the mesh's
// own space.
glm::vec3 rootOf(const HairStrand& strand, const engine::Mesh& mesh) {
    const auto& v = mesh.vertices();
    return Barycentric::interpolateV3(
        v[static_cast<std::size_t>(strand.triangles.x)], v[static_cast<std::size_t>(strand.triangles.y)],
        v[static_cast<std::size_t>(strand.triangles.z)], strand.barycentricCoordinates);
}

} // namespace

TEST(Barycentric, WeightsAndDegenerateTriangles) {
    const Barycentric b({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.25f, 0.25f, 0});
    EXPECT_NEAR(b.u, 0.5f, 1e-6f);
    EXPECT_NEAR(b.v, 0.25f, 1e-6f);
    EXPECT_NEAR(b.w, 0.25f, 1e-6f);
    // A sliver of a triangle: the point inside it keeps weights on the triangle.
    const glm::vec3 p1(0.3f, 1.0f, 0.2f), p2(0.31f, 1.0f, 0.2f), p3(0.9f, 1.0001f, 0.2f);
    const glm::vec3 inside = p1 * 0.2f + p2 * 0.3f + p3 * 0.5f;
    const Barycentric sliver(p1, p2, p3, inside);
    EXPECT_NEAR(sliver.u + sliver.v + sliver.w, 1.0f, 1e-6f);
    EXPECT_GE(std::min({sliver.u, sliver.v, sliver.w}), 0.0f);
    EXPECT_LT(glm::distance(Barycentric::interpolateV3(p1, p2, p3, {sliver.u, sliver.v, sliver.w}), inside),
              1e-4f);
    // A point off the triangle is taken onto it.
    const Barycentric outside({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, -1, 0});
    // Unclamped, the weights would be 0, 2 and -1, which already sum to 1; the check on the
    // smallest weight is what shows that the point was moved.
    EXPECT_GE(std::min({outside.u, outside.v, outside.w}), 0.0f);
    EXPECT_NEAR(outside.u + outside.v + outside.w, 1.0f, 1e-6f);
    // Three equal corners span no area to divide by; the fixed answer is 0.5 for each weight,
    // which sums to 1.5 and not to 1.
    const Barycentric degenerate({1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {3, 0, 2});
    EXPECT_EQ(degenerate.u, 0.5f);
    EXPECT_EQ(degenerate.v, 0.5f);
    EXPECT_EQ(degenerate.w, 0.5f);
}

TEST(PointsOnMeshJob, GridSizeAndSamples) {
    struct Case {
        float side, spacing, expected;
    };
    // The expected sizes fit side divided by spacing, rounded up to a multiple of ten and held
    // between 10 and 100: about 1428 becomes 100, 3 becomes 10, 23.7 becomes 30, and 40 stays 40.
    for (const Case c : {Case{1.0f, 0.0007f, 100.0f}, Case{0.03f, 0.01f, 10.0f}, Case{2.37f, 0.1f, 30.0f},
                         Case{4.0f, 0.1f, 40.0f}}) {
        PointsOnMeshJob job;
        job.mesh = plumo::test::plane(1, c.side);
        job.distanceBetweenStrands = c.spacing;
        job.setupValues();
        EXPECT_FLOAT_EQ(job.gridSize, c.expected) << c.side << " / " << c.spacing;
    }
    PointsOnMeshJob job;
    job.distanceBetweenStrands = 0.001f;
    // The area 0.000005 over the squared spacing 0.000001 gives 5 samples; the tiny triangle below
    // comes to almost none and still gets 2.
    EXPECT_EQ(job.getNumberOfSamples({0, 0, 0}, {0.01f, 0, 0}, {0, 0.001f, 0}), 5);
    EXPECT_EQ(job.getNumberOfSamples({0, 0, 0}, {1e-6f, 0, 0}, {0, 1e-6f, 0}), 2);
}

TEST(PointsOnMeshJob, KeepsSpacingAndIsRepeatable) {
    const auto mesh = plumo::test::plane(8, 1.0f);
    PointsOnMeshJob first;
    first.mesh = mesh;
    first.distanceBetweenStrands = 0.05f;
    ASSERT_TRUE(finish(first));
    // Keeps the pair check below from passing on an empty or nearly empty result.
    ASSERT_GT(first.output.size(), 100u);
    for (std::size_t i = 0; i < first.output.size(); ++i) {
        for (std::size_t j = i + 1; j < first.output.size(); ++j) {
            ASSERT_GT(glm::distance(first.output[i].pos, first.output[j].pos), 0.05f);
        }
    }
    PointsOnMeshJob second;
    second.mesh = mesh;
    second.distanceBetweenStrands = 0.05f;
    ASSERT_TRUE(finish(second));
    EXPECT_EQ(first.createdHairStrands, second.createdHairStrands);
    EXPECT_EQ(first.createdStrandGrooms, std::vector<StrandGroom>(first.output.size(), StrandGroom::zero()));
    // The scatter run on the caller's thread gives the worker's result.
    PointsOnMeshJob direct;
    direct.mesh = mesh;
    direct.distanceBetweenStrands = 0.05f;
    direct.setupValues();
    direct.execute();
    EXPECT_TRUE(direct.isCompleted);
    EXPECT_EQ(direct.createdHairStrands, first.createdHairStrands);

    // Another seed: another scatter, as well spaced.
    PointsOnMeshJob seeded;
    seeded.mesh = mesh;
    seeded.distanceBetweenStrands = 0.05f;
    seeded.seed = 7.0f;
    ASSERT_TRUE(finish(seeded));
    EXPECT_NE(seeded.createdHairStrands, first.createdHairStrands);
    for (std::size_t i = 0; i < seeded.output.size(); ++i) {
        for (std::size_t j = i + 1; j < seeded.output.size(); ++j) {
            ASSERT_GT(glm::distance(seeded.output[i].pos, seeded.output[j].pos), 0.05f);
        }
    }
}

TEST(PointsOnMeshJob, MaskKeepsStrandsOffTheDarkSide) {
    const auto mesh = plumo::test::plane(8, 1.0f);
    auto mask = std::make_shared<engine::Texture2D>(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Alpha is 1 on both halves, so colour alone decides. Columns 0 to 7 of 16 cover u
            // below 0.5.
            mask->setPixel(x, y, x < 8 ? glm::vec4(0.0f, 0.0f, 0.0f, 1.0f) : glm::vec4(1.0f));
        }
    }
    PointsOnMeshJob job;
    job.mesh = mesh;
    job.maskSource = mask;
    job.distanceBetweenStrands = 0.04f;
    ASSERT_TRUE(finish(job));
    ASSERT_FALSE(job.createdHairStrands.empty());
    for (const HairStrand& strand : job.createdHairStrands) {
        EXPECT_GE(strand.uv.x, 0.5f - 1e-4f);
    }
    // Red 127 is masked, 128 is not.
    job.maskTexture.assign(1, glm::u8vec4(127, 0, 0, 255));
    // A single texel is the whole mask, so the result rests on its red value: 127/255 is just
    // under one half, 128/255 just over.
    job.maskTextureSize = {1, 1};
    PointOnMesh point{{0, 0, 0}, 0, 1, 2, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    job.uvs = {{0, 0}, {1, 0}, {0, 1}};
    EXPECT_TRUE(job.isPointMasked(point));
    job.maskTexture[0].r = 128;
    EXPECT_FALSE(job.isPointMasked(point));
}

TEST(PointsOnMeshJob, ReScatterInheritsNearestGrooms) {
    const auto mesh = plumo::test::plane(8, 1.0f);
    PointsOnMeshJob first;
    first.mesh = mesh;
    first.distanceBetweenStrands = 0.05f;
    ASSERT_TRUE(finish(first));
    // Groom the strands on the +x half: raise 0.2 there.
    std::vector<StrandGroom> grooms = first.createdStrandGrooms;
    for (std::size_t i = 0; i < grooms.size(); ++i) {
        // Grooming starts at 0.1, while the checks below look at x above 0.2 and below 0: in
        // between, the nearest old strand may lie on either side, so nothing is expected there.
        if (rootOf(first.createdHairStrands[i], *mesh).x > 0.1f) {
            grooms[i].raise = 0.2f;
            grooms[i].isErased = 1.0f;
        }
    }
    for (const bool clumpJob : {false, true}) {
        PointsOnMeshJob second;
        second.mesh = mesh;
        second.distanceBetweenStrands = 0.03f;
        second.isClumpJob = clumpJob;
        second.existingHairStrands = first.createdHairStrands;
        second.existingGrooms = grooms;
        ASSERT_TRUE(finish(second));
        for (std::size_t i = 0; i < second.createdHairStrands.size(); ++i) {
            const float x = rootOf(second.createdHairStrands[i], *mesh).x;
            const StrandGroom& g = second.createdStrandGrooms[i];
            if (x > 0.2f) {
                EXPECT_FLOAT_EQ(g.raise, 0.2f);
                // A clump job inherits the raise like the other job, but not the erased mark.
                EXPECT_EQ(g.isErased, clumpJob ? 0.0f : 1.0f);
            } else if (x < 0.0f) {
                EXPECT_FLOAT_EQ(g.raise, 1.0f);
            }
        }
    }
    // A count that does not match the strands: zero grooms everywhere.
    PointsOnMeshJob mismatched;
    mismatched.mesh = mesh;
    mismatched.distanceBetweenStrands = 0.05f;
    mismatched.existingHairStrands = first.createdHairStrands;
    // Grooms pair with strands by index; one missing entry makes the job ignore the whole list,
    // not just its tail.
    mismatched.existingGrooms = std::vector<StrandGroom>(grooms.begin(), grooms.end() - 1);
    ASSERT_TRUE(finish(mismatched));
    EXPECT_EQ(mismatched.createdStrandGrooms,
              std::vector<StrandGroom>(mismatched.createdHairStrands.size(), StrandGroom::zero()));
}

TEST(PointsOnMeshJob, CancelStopsTheWorkerWithoutResults) {
    PointsOnMeshJob job;
    job.mesh = plumo::test::plane(200, 1.0f);
    // 80000 triangles at this fine spacing give the worker far more to do than fits between start
    // and cancel.
    job.distanceBetweenStrands = 0.0007f;
    bool ran = false;
    job.OnCompleteAction = [&ran] { ran = true; };
    job.start();
    job.cancel();
    // These reads follow cancel without waiting, so the worker has to be done with the job's
    // fields by the time cancel returns.
    EXPECT_FALSE(job.isCompleted.load());
    EXPECT_FALSE(ran);
    EXPECT_TRUE(job.createdHairStrands.empty());
}
