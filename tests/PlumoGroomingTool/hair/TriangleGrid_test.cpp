/*
 * Compares the grid's nearest-triangle search with a plain pass over all triangles, on scattered,
 * flat and single-triangle inputs. Both must agree exactly on the triangle's index and the squared
 * distance, including which of several equally near triangles wins. A second test covers corners
 * and queries that are not finite, and grids left with no triangles.
 */
#include "PlumoGroomingTool/hair/TriangleGrid.h"
#include "engine/math/Geometry.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using PlumoGroomingTool::TriangleGrid;

namespace {

/// The nearest triangle by a pass over all of them: the lowest index among equally near ones.
std::optional<TriangleGrid::Hit> bruteNearest(const std::vector<glm::vec3>& corners, const glm::vec3& p) {
    std::optional<TriangleGrid::Hit> best;
    for (std::size_t t = 0; t < corners.size() / 3; ++t) {
        const glm::vec3 point =
            engine::closestPointOnTriangle(p, corners[3 * t], corners[3 * t + 1], corners[3 * t + 2]);
        const float d = glm::dot(point - p, point - p);
        // The strict comparison keeps the earlier triangle on a tie; with <= the last duplicate
        // would win.
        if (!best || d < best->distanceSquared) {
            best = TriangleGrid::Hit{t, point, d};
        }
    }
    return best;
}

} // namespace

TEST(TriangleGrid, FindsWhatAPassOverAllTrianglesFinds) {
    // A fixed seed makes a failing query repeat on the next run of the same build.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const auto point = [&](float spread) {
        return glm::vec3(unit(random), unit(random), unit(random)) * spread;
    };
    struct Case {
        const char* name;
        std::vector<glm::vec3> corners;
    };
    std::vector<Case> cases;
    // Small triangles scattered through a box, a few large ones among them.
    Case scattered{"scattered", {}};
    for (int t = 0; t < 2000; ++t) {
        const glm::vec3 centre = point(1.0f);
        // Every hundredth triangle is large, 20 of the 2000, so some triangles reach across much
        // of the box while the rest stay small.
        const float size = t % 100 == 0 ? 1.5f : 0.03f;
        for (int c = 0; c < 3; ++c) {
            scattered.corners.push_back(centre + point(size));
        }
    }
    cases.push_back(scattered);
    // A flat sheet (the grid's box has no depth), with duplicated triangles (ties go to the lower index).
    Case flat{"flat", {}};
    for (int x = 0; x < 30; ++x) {
        for (int y = 0; y < 30; ++y) {
            const glm::vec3 a(static_cast<float>(x), static_cast<float>(y), 0.0f);
            flat.corners.insert(flat.corners.end(), {a, a + glm::vec3(1, 0, 0), a + glm::vec3(0, 1, 0)});
            flat.corners.insert(flat.corners.end(), {a, a + glm::vec3(1, 0, 0), a + glm::vec3(0, 1, 0)});
        }
    }
    cases.push_back(flat);
    cases.push_back({"one triangle", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TriangleGrid grid(c.corners);
        // Every fifth query is drawn from a cube reaching 40 each way, the others from one
        // reaching 1.2. For the flat case, the only name starting with 'f', they are shifted to
        // the middle of its 30 by 30 sheet.
        for (int q = 0; q < 500; ++q) {
            // Queries inside the triangles' box and far outside it.
            const glm::vec3 p =
                point(q % 5 == 0 ? 40.0f : 1.2f) + (c.name[0] == 'f' ? glm::vec3(15, 15, 0) : glm::vec3(0));
            const auto expected = bruteNearest(c.corners, p);
            const auto found = grid.nearest(p);
            ASSERT_TRUE(expected && found);
            ASSERT_EQ(found->triangle, expected->triangle) << q;
            // Exact equality of floats is intended: the grid may skip triangles, but it must
            // compute the distance just as the plain pass does.
            ASSERT_EQ(found->distanceSquared, expected->distanceSquared) << q;
        }
    }
}

TEST(TriangleGrid, SkipsTrianglesWithoutFiniteCornersAndAnswersNothingWithoutTriangles) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const TriangleGrid grid(
        std::vector<glm::vec3>{{nan, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}});
    const auto hit = grid.nearest({0, 0, 0});
    ASSERT_TRUE(hit);
    // Triangle 0 has two corners near the query, yet its NaN corner rules it out. The hit keeps
    // the input's numbering: skipping triangle 0 doesn't turn triangle 1 into 0.
    EXPECT_EQ(hit->triangle, 1u);
    EXPECT_FALSE(grid.nearest({nan, 0, 0}));
    EXPECT_FALSE(TriangleGrid(std::vector<glm::vec3>{}).nearest({0, 0, 0}));
    // When the only triangle is skipped, the grid answers like an empty one.
    EXPECT_FALSE(TriangleGrid(std::vector<glm::vec3>{{nan, 0, 0}, {1, 0, 0}, {0, 1, 0}}).nearest({0, 0, 0}));
}
