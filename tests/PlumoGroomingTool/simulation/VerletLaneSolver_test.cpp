/*
 * Runs the same strands through two solvers, one strand at a time with VerletStrandSolver and in
 * batches with VerletLaneSolver, and requires matching nodes. The fixture fills one strand solver
 * with gravity, wind, colliders and a ball-shaped distance field; the lane functions take that
 * same object as their first argument, so both sides work from one set of values. Each test sets
 * the case's switches, grows the strands, copies the nodes as a reference, and then advances the
 * copy and the original separately.
 */
#include "PlumoGroomingTool/Shader/SignedDistanceFieldSampler.h"
#include "PlumoGroomingTool/Shader/VerletLaneSolver.h"
#include "PlumoGroomingTool/Shader/VerletStrandSolver.h"
#include "PlumoGroomingTool/simulation/ColliderHelper.h"

#include <gtest/gtest.h>
#include <vector>

using namespace PlumoGroomingTool;

namespace {

/// Positions drift apart only by float rounding in the different order of operations.
constexpr float TOLERANCE = 1e-4f;
constexpr std::size_t POINTS = 9;
constexpr float BALL_RADIUS = 0.3f;

struct Case {
    const char* name;
    int fixedNodes;
    bool forward;
    bool field;
    std::size_t strands;
};

class VerletLaneSolverTest : public ::testing::TestWithParam<Case> {
protected:
    VerletLaneSolverTest() {
        grid.cellSize = 0.05f;
        grid.numCellsX = grid.numCellsY = grid.numCellsZ = 24;
        // 24 cells of 0.05 span 1.2, so the grid runs from -0.6 to 0.6 with the ball in its
        // middle; the rest tips at 0.3 + 8 * 0.03 = 0.54 stay inside.
        grid.origin = glm::vec3(-0.6f);
        for (int z = 0; z < 24; ++z) {
            for (int y = 0; y < 24; ++y) {
                for (int x = 0; x < 24; ++x) {
                    // Negative inside the ball and positive outside. x runs fastest, so cell (x,
                    // y, z) lands at x + 24 * (y + 24 * z).
                    distances.push_back(glm::length(grid.cellCentre(x, y, z)) - BALL_RADIUS);
                }
            }
        }
        field = SignedDistanceFieldSampler(grid, distances);
        solver.gravity = {0.0f, -3.0f, 0.0f};
        solver.decay = 0.5f;
        solver.deltaTime = 0.02f;
        solver.iterations = 18;
        // The inverse of the iteration count, so it has to change together with the 18 above.
        solver.stepSize = 1.0f / 18.0f;
        solver.stiffnessRoot = 30.0f;
        solver.stiffnessTip = 5.0f;
        solver.wind = {{1, 0, 0}, 0.5f, 0.2f, 1.5f, nullptr};
        solver.colliders = colliders;
        solver.margin = 0.01f;
    }

    /// Strands on the upper half of the ball standing out along its normal, some through the colliders.
    void grow(std::size_t strands) {
        rest.clear();
        for (std::size_t s = 0; s < strands; ++s) {
            const float angle = static_cast<float>(s) * 2.4f;
            // Falls from 0.95 but stays above 0.05: the last of 16 strands gets 0.95 - 0.9 * 15 /
            // 16 = 0.106. That keeps the square root below real and, together with ring, makes the
            // normal one unit long.
            const float height = 0.95f - 0.9f * static_cast<float>(s) / static_cast<float>(strands);
            const float ring = std::sqrt(1.0f - height * height);
            const glm::vec3 normal{ring * std::cos(angle), height, ring * std::sin(angle)};
            for (std::size_t i = 0; i < POINTS; ++i) {
                rest.push_back({normal * (BALL_RADIUS + 0.03f * static_cast<float>(i)), i == 0 ? 0.0f : 1.0f,
                                normal, 0.005f});
            }
        }
        for (const VerletRestPosition& node : rest) {
            // Starts 0.02 above the rest shape, so there is something to pull back from the first
            // step on.
            nodes.push_back(VerletNode::atRest(node.position + glm::vec3(0.0f, 0.02f, 0.0f)));
        }
    }

    SignedDistanceGrid grid;
    std::vector<float> distances;
    SignedDistanceFieldSampler field;
    // The first entry is a sphere, marked by the ID in the place where the second entry, a
    // capsule, has its other end point.
    std::vector<ColliderStruct> colliders{{{0.15f, 0.45f, 0.0f}, ColliderHelper::SPHERE_COLLIDER_ID, 0.06f},
                                          {{-0.3f, 0.35f, -0.2f}, {-0.3f, 0.35f, 0.2f}, 0.05f}};
    VerletStrandSolver solver;
    std::vector<VerletRestPosition> rest;
    std::vector<VerletNode> nodes;
};

TEST_P(VerletLaneSolverTest, MatchesTheStrandSolver) {
    const Case& c = GetParam();
    solver.fixedNodes = c.fixedNodes;
    solver.forwardCollision = c.forward;
    solver.field = c.field ? &field : nullptr;
    grow(c.strands);
    // A copy taken before any solving, so both solvers start from equal nodes and the 20 steps can
    // add up their rounding differences.
    std::vector<VerletNode> reference = nodes;
    for (int step = 0; step < 20; ++step) {
        for (std::size_t s = 0; s < c.strands; ++s) {
            solver.solve(std::span(reference).subspan(s * POINTS, POINTS),
                         std::span<const VerletRestPosition>(rest).subspan(s * POINTS, POINTS));
        }
        // The last batch may be smaller: with batches of 8, 13 strands would go as 8 and then 5.
        // std::min keeps it from running past the end of the vectors.
        for (std::size_t first = 0; first < c.strands; first += VerletLaneSolver::MAX_STRANDS) {
            VerletLaneSolver::solve(solver, nodes.data() + first * POINTS, rest.data() + first * POINTS,
                                    POINTS, POINTS,
                                    std::min(VerletLaneSolver::MAX_STRANDS, c.strands - first));
        }
    }
    float moved = 0.0f;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        SCOPED_TRACE(n);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(nodes[n].position[axis], reference[n].position[axis], TOLERANCE);
            EXPECT_NEAR(nodes[n].previousPosition[axis], reference[n].previousPosition[axis], TOLERANCE);
        }
        EXPECT_EQ(nodes[n].pinned, reference[n].pinned);
        EXPECT_FLOAT_EQ(nodes[n].restLength, reference[n].restLength);
        EXPECT_EQ(nodes[n].strandPosition, reference[n].strandPosition);
        EXPECT_EQ(nodes[n].halfWidth, reference[n].halfWidth);
        moved = std::max(moved, glm::distance(nodes[n].position, rest[n].position));
    }
    EXPECT_GT(moved, 0.01f); // the fixture really bends the strands
}

TEST_P(VerletLaneSolverTest, FollowersMatchTheStrandSolver) {
    // Every third strand a guide: the lanes move the strands one and two places behind each guide.
    const Case& c = GetParam();
    solver.fixedNodes = c.fixedNodes;
    solver.forwardCollision = c.forward;
    solver.field = c.field ? &field : nullptr;
    grow(3 * c.strands);
    // Nodes from one guide to the next: 3 * 9 = 27.
    constexpr std::size_t STRIDE = 3 * POINTS;
    for (std::size_t g = 0; g < c.strands; ++g) {
        // Guides are solved once, before the copy, so both sides follow the same guides and a
        // difference can come only from following.
        solver.solve(std::span(nodes).subspan(g * STRIDE, POINTS),
                     std::span<const VerletRestPosition>(rest).subspan(g * STRIDE, POINTS));
    }
    std::vector<VerletNode> reference = nodes;
    for (std::size_t g = 0; g < c.strands; ++g) {
        for (std::size_t behind = 1; behind < 3; ++behind) {
            solver.follow(
                std::span(reference).subspan(g * STRIDE + behind * POINTS, POINTS),
                std::span<const VerletRestPosition>(rest).subspan(g * STRIDE + behind * POINTS, POINTS),
                std::span<const VerletNode>(reference).subspan(g * STRIDE, POINTS),
                std::span<const VerletRestPosition>(rest).subspan(g * STRIDE, POINTS));
        }
    }
    for (std::size_t first = 0; first < c.strands; first += VerletLaneSolver::MAX_STRANDS) {
        for (std::size_t behind = 1; behind < 3; ++behind) {
            // Each call moves one follower per guide: with behind = 2 the strands start 18 nodes
            // after their guides, at nodes 18, 45 and so on.
            VerletLaneSolver::follow(solver, nodes.data() + first * STRIDE, rest.data() + first * STRIDE,
                                     POINTS, STRIDE, behind * POINTS,
                                     std::min(VerletLaneSolver::MAX_STRANDS, c.strands - first));
        }
    }
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        SCOPED_TRACE(n);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(nodes[n].position[axis], reference[n].position[axis], TOLERANCE);
            EXPECT_NEAR(nodes[n].previousPosition[axis], reference[n].previousPosition[axis], TOLERANCE);
        }
        EXPECT_EQ(nodes[n].pinned, reference[n].pinned);
        EXPECT_FLOAT_EQ(nodes[n].restLength, reference[n].restLength);
    }
}

// In the follower test these strand counts are the guides; it grows three times as many strands.
INSTANTIATE_TEST_SUITE_P(Fixtures, VerletLaneSolverTest,
                         ::testing::Values(Case{"collidersAndField", 0, true, true, 16},
                                           Case{"partialBatch", 0, true, true, 13},
                                           Case{"fixedNodeNoForward", 1, false, true, 16},
                                           Case{"collidersOnly", 0, true, false, 5}),
                         [](const auto& fixture) { return std::string(fixture.param.name); });

} // namespace
