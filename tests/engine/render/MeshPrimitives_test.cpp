/*
 * Checks that generated shapes are wound the way their normals point, have the expected size and
 * carry tangents.
 */
#include "engine/render/MeshPrimitives.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// A radius of 0.5 gives size 1 only if vertices lie at both ends of all three axes, so the
// sphere's segment counts matter.
TEST(MeshPrimitivesTest, WindingAgreesWithTheNormalsAndTheBoundsFit) {
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        glm::vec3 size;
    } cases[] = {
        {"sphere", MeshPrimitives::sphere(0.5f, 12, 6), glm::vec3(1.0f)},
        {"box", MeshPrimitives::box({1.0f, 2.0f, 3.0f}), {1.0f, 2.0f, 3.0f}},
        {"plane", MeshPrimitives::plane(2.0f, 4.0f), {2.0f, 0.0f, 4.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto given = c.mesh->normals();
        auto recomputed = c.mesh->copy();
        recomputed->recalculateNormals(); // from the winding
        ASSERT_EQ(recomputed->normals().size(), given.size());
        for (size_t i = 0; i < given.size(); ++i) {
            if (glm::length(recomputed->normals()[i]) < 1e-6f) {
                continue; // a seam copy of a pole that no triangle uses
            }
            // A dot product above 0.5 means less than 60° apart: coarse facets may deviate from
            // smooth normals, but reversed winding would turn the sign negative.
            EXPECT_GT(glm::dot(recomputed->normals()[i], given[i]), 0.5f) << "vertex " << i;
        }
        EXPECT_NEAR(glm::length(c.mesh->bounds().size() - c.size), 0.0f, 1e-4f);
        EXPECT_EQ(c.mesh->tangents().size(), given.size());
        EXPECT_EQ(c.mesh->indexCount() % 3, 0);
    }
}

} // namespace
