/*
 * Builds a tube mesh around a three-node spline and compares its vertices, normals and winding
 * with the curve it should follow. The fixture puts MeshFilter, Spline and SplineMesh on one
 * object, and the tube publishes its mesh through the filter. After the first explicit rebuild,
 * edits to the spline alone must refresh the mesh.
 */
#include "engine/core/GameObject.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/spline/SplineMesh.h"
#include "support/TestWorld.h"

#include <glm/geometric.hpp>

using namespace engine;

namespace {

/// Sign of the first triangle's winding against its first vertex's normal: the mesh's facing convention.
float facing(const Mesh& mesh) {
    const auto tris = mesh.triangles();
    const auto& v = mesh.vertices();
    // The cross product of two edges follows the winding order, so its sign against the stored
    // normal shows which way round triangles are listed.
    const glm::vec3 n = glm::cross(v[tris[1]] - v[tris[0]], v[tris[2]] - v[tris[0]]);
    return glm::dot(n, mesh.normals()[tris[0]]) > 0.0f ? 1.0f : -1.0f;
}

class SplineMeshTest : public plumo::test::TestWorld {
protected:
    SplineMeshTest() : object(GameObject::create("hose")) {
        object.addComponent<MeshFilter>();
        spline = &object.addComponent<Spline>();
        // Switched on before the nodes are set because they give positions only, leaving the
        // handles to be derived.
        spline->setAutoHandles(true);
        spline->setNodes({{{0, 0, 0}}, {{0, 0, 2}}, {{1, 0, 3}}});
        tube = &object.addComponent<SplineMesh>();
        tube->radius = 0.1f;
        tube->sides = 6;
        tube->ringsPerSegment = 4;
    }
    GameObject& object;
    Spline* spline = nullptr;
    SplineMesh* tube = nullptr;
};

TEST_F(SplineMeshTest, ATubeOfTheRadiusRunsAlongTheSplineAndFollowsItsChanges) {
    tube->rebuild();
    // This reference is used again after the edits below, so rebuilding must refill the same Mesh
    // object.
    const Mesh& mesh = *tube->mesh();
    EXPECT_EQ(object.getComponent<MeshFilter>()->sharedMesh(), tube->mesh());
    ASSERT_EQ(mesh.vertices().size(), 9u * 7u) << "two segments of four rings, plus the last; 6 sides closed";
    // Eight gaps between rings, six sides, and two triangles of three indices per side: 288.
    EXPECT_EQ(mesh.triangles().size(), 8u * 6u * 6u);
    for (int ring = 0; ring < 9; ++ring) {
        // Rings 0 to 8 spread evenly over t = 0 to 2, so ring 4 sits at t = 1, the middle node.
        const glm::vec3 centre = spline->sampleLocal(2.0f * static_cast<float>(ring) / 8.0f).position;
        // The seventh vertex closes the ring.
        for (int k = 0; k < 7; ++k) {
            const glm::vec3 p = mesh.vertices()[ring * 7 + k];
            EXPECT_NEAR(glm::distance(p, centre), 0.1f, 1e-4f) << ring << "," << k;
            EXPECT_NEAR(glm::dot(glm::normalize(p - centre), mesh.normals()[ring * 7 + k]), 1.0f, 1e-4f);
        }
    }
    EXPECT_EQ(facing(mesh), facing(*MeshPrimitives::sphere())) << "faces outward like the primitives";

    // The nodes now lie on one line along z, so the last ring is flat and its vertices share z =
    // 5.
    spline->setNode(2, {{0, 0, 5}});
    EXPECT_NEAR(mesh.vertices().back().z, 5.0f, 1e-3f) << "rebuilt after the change";
    spline->setNodes({{{0, 0, 0}}});
    EXPECT_TRUE(mesh.vertices().empty()) << "one node draws nothing";
}

} // namespace
