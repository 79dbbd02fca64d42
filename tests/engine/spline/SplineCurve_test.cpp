/*
 * Checks a cubic Bezier spline made of nodes, each with a position, a handle, an up vector and a
 * roll. Sampling takes either a parameter, whose whole part picks the segment, or a distance along
 * the curve; both clamp at the ends. The expected values are worked out by hand from small curves
 * built by the helpers. The last test covers editing: accepted changes update the curve, raise a
 * counter and call listeners, while refused ones just log a warning.
 */
#include "engine/core/Log.h"
#include "engine/spline/SplineCurve.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace engine {
namespace {

// Either component of a unit vector at 45 degrees, about 0.7071.
const float kHalfSqrt2 = std::sqrt(0.5f);

void expectVec(const glm::vec3& actual, const glm::vec3& expected, const std::string& what,
               float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

SplineCurve makeSpline(const std::vector<SplineNode>& nodes) {
    SplineCurve spline;
    for (const SplineNode& node : nodes) {
        spline.addNode(node);
    }
    return spline;
}

/// Nodes 3 apart on z with handles a third of the way: the parameter runs evenly, z = 3t.
SplineCurve straightSpline() {
    // On the first segment the control points lie at z = 0, 1, 2 and 3. The 2 is the second node's
    // handle mirrored through its node, 2 × 3 - 4, and equal spacing is what makes z linear in t.
    return makeSpline({{{0, 0, 0}, {0, 0, 1}}, {{0, 0, 3}, {0, 0, 4}}, {{0, 0, 6}, {0, 0, 7}}});
}

/// From the origin heading +z to (1, 0, 1) heading +x. Control points (0,0,0), (0,0,1), (0,0,1), (1,0,1).
SplineCurve curvedSpline() {
    // The third control point is the second node's handle mirrored through that node: 2 × (1, 0,
    // 1) - (2, 0, 1) = (0, 0, 1).
    return makeSpline({{{0, 0, 0}, {0, 0, 1}}, {{1, 0, 1}, {2, 0, 1}}});
}

// Filled by position in brace lists, so the order of the fields must match the table below.
struct SampleCase {
    std::string name;
    SplineCurve spline;
    float t;
    glm::vec3 position;
    glm::vec3 tangent;
    glm::vec3 up;
};

TEST(SplineCurve, SamplesPositionTangentUpAndRotation) {
    // The up vector is made perpendicular to the tangent and then normalised. For the climbing
    // case, (0, 1, 0) less its part along (0, 0.7071, 0.7071) leaves (0, 0.5, -0.5), which scales
    // to (0, 0.7071, -0.7071). A tangent parallel to up leaves nothing, so that case expects a
    // substitute, (0, 0, -1). With one node the tangent comes from its handle: (2, 2, 3) - (1, 2,
    // 3) = (1, 0, 0).
    const std::vector<SampleCase> cases = {
        {"straight t=0", straightSpline(), 0.0f, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"straight t=1 is the second node", straightSpline(), 1.0f, {0, 0, 3}, {0, 0, 1}, {0, 1, 0}},
        {"straight mid second segment", straightSpline(), 1.5f, {0, 0, 4.5f}, {0, 0, 1}, {0, 1, 0}},
        {"straight clamped below", straightSpline(), -2.0f, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"straight clamped above", straightSpline(), 7.0f, {0, 0, 6}, {0, 0, 1}, {0, 1, 0}},
        {"curved t=0", curvedSpline(), 0.0f, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        // (P0 + 3 P1 + 3 P2 + P3) / 8; the derivative 3 (P1 - P0) / 4 + 3 (P3 - P2) / 4 points along (1, 0,
        // 1).
        {"curved mid", curvedSpline(), 0.5f, {0.125f, 0, 0.875f}, {kHalfSqrt2, 0, kHalfSqrt2}, {0, 1, 0}},
        {"curved t=1", curvedSpline(), 1.0f, {1, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {"up vectors blend",
         makeSpline({{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 0, 3}, {0, 0, 4}, {1, 0, 0}}}),
         0.5f,
         {0, 0, 1.5f},
         {0, 0, 1},
         {kHalfSqrt2, kHalfSqrt2, 0}},
        {"up made square to a climbing tangent",
         makeSpline({{{0, 0, 0}, {0, 1, 1}}, {{0, 3, 3}, {0, 4, 4}}}),
         0.5f,
         {0, 1.5f, 1.5f},
         {0, kHalfSqrt2, kHalfSqrt2},
         {0, kHalfSqrt2, -kHalfSqrt2}},
        {"roll turns up to the left",
         makeSpline({{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 90.0f}, {{0, 0, 3}, {0, 0, 4}, {0, 1, 0}, 90.0f}}),
         0.5f,
         {0, 0, 1.5f},
         {0, 0, 1},
         {-1, 0, 0}},
        {"handles on their nodes still give a tangent",
         makeSpline({{{0, 0, 0}, {0, 0, 0}}, {{0, 0, 3}, {0, 0, 3}}}),
         0.0f,
         {0, 0, 0},
         {0, 0, 1},
         {0, 1, 0}},
        {"coincident nodes fall back to forward",
         makeSpline({{{2, 2, 2}, {2, 2, 2}}, {{2, 2, 2}, {2, 2, 2}}}),
         0.5f,
         {2, 2, 2},
         {0, 0, 1},
         {0, 1, 0}},
        {"tangent along the up vector",
         makeSpline({{{0, 0, 0}, {0, 1, 0}}, {{0, 3, 0}, {0, 4, 0}}}),
         0.5f,
         {0, 1.5f, 0},
         {0, 1, 0},
         {0, 0, -1}},
        {"one node", makeSpline({{{1, 2, 3}, {2, 2, 3}}}), 0.7f, {1, 2, 3}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const SampleCase& c : cases) {
        const SplineSample s = c.spline.sample(c.t);
        expectVec(s.position, c.position, c.name + ": position");
        expectVec(s.tangent, c.tangent, c.name + ": tangent");
        expectVec(s.up, c.up, c.name + ": up");
        // Checking where +z and +y go is enough to pin down the whole rotation, since the third
        // axis follows from them.
        expectVec(s.rotation * glm::vec3(0, 0, 1), c.tangent, c.name + ": rotation forward");
        expectVec(s.rotation * glm::vec3(0, 1, 0), c.up, c.name + ": rotation up");
    }
}

// With no nodes, sampling yields the origin facing +z and the length is 0.
TEST(SplineCurve, EmptySplineSamplesTheOrigin) {
    const SplineSample s = SplineCurve().sample(0.5f);
    expectVec(s.position, {0, 0, 0}, "position");
    expectVec(s.rotation * glm::vec3(0, 0, 1), {0, 0, 1}, "forward");
    EXPECT_EQ(SplineCurve().length(), 0.0f);
}

TEST(SplineCurve, LengthsAndSamplingByDistance) {
    const SplineCurve straight = straightSpline();
    EXPECT_NEAR(straight.segmentLength(0), 3.0f, 1e-5f);
    EXPECT_NEAR(straight.length(), 6.0f, 1e-5f);
    // Three nodes make segments 0 and 1, so index 2 is out of range and measures 0.
    EXPECT_EQ(straight.segmentLength(2), 0.0f);
    expectVec(straight.sampleAtDistance(4.5f).position, {0, 0, 4.5f}, "4.5 along");
    expectVec(straight.sampleAtDistance(-1.0f).position, {0, 0, 0}, "before the start");
    expectVec(straight.sampleAtDistance(100.0f).position, {0, 0, 6}, "past the end");

    // Between the chord and the control polygon.
    const float curved = curvedSpline().length();
    // The chord from (0, 0, 0) to (1, 0, 1) is about 1.41 long and the control polygon is 1 + 0 +
    // 1 = 2.
    EXPECT_GT(curved, std::sqrt(2.0f));
    EXPECT_LT(curved, 2.0f);

    // Handles on their nodes make the parameter run slowly at the ends (z(0.5 / 3) is about 0.22), yet the
    // distance still measures along the curve.
    const SplineCurve eased = makeSpline({{{0, 0, 0}, {0, 0, 0}}, {{0, 0, 3}, {0, 0, 3}}});
    // Here z = 9t² - 6t³, so 0.5 along is reached near t = 0.26, not at 0.5 / 3. The wider
    // tolerance leaves room for an approximate distance lookup.
    expectVec(eased.sampleAtDistance(0.5f).position, {0, 0, 0.5f}, "eased 0.5 along", 1e-2f);
}

TEST(SplineCurve, NodeChangesNotifyAndUpdateTheCurve) {
    LogCapture log;
    SplineCurve spline = straightSpline();
    int calls = 0;
    const int id = spline.addChangedListener([&] { ++calls; });
    // Read after the spline is built, so the later comparison counts just the edits made below.
    const auto before = spline.changeCount();

    SplineNode moved = spline.node(1);
    moved.position = {0, 3, 3};
    // The handle is a point and not an offset, so it has to move together with its node.
    moved.direction = {0, 3, 4};
    spline.setNode(1, moved);
    EXPECT_EQ(calls, 1);
    expectVec(spline.sample(1.0f).position, {0, 3, 3}, "moved node");
    EXPECT_GT(spline.segmentLength(0), 3.0f);

    // The nodes end up at z = -3, 0, 3 (the moved one) and 9: the insertion shifts the old last
    // node, z = 6, to index 3, where the removal takes it out.
    spline.insertNode(0, {{0, 0, -3}, {0, 0, -2}});
    spline.removeNode(3);
    spline.addNode({{0, 0, 9}, {0, 0, 10}});
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(spline.nodeCount(), 4);
    EXPECT_EQ(spline.changeCount(), before + 4);
    expectVec(spline.sample(0.0f).position, {0, 0, -3}, "inserted node");
    expectVec(spline.sample(3.0f).position, {0, 0, 9}, "added node");
    EXPECT_NEAR(spline.segmentLength(0), 3.0f, 1e-5f);

    // With four nodes the valid indices are 0 to 3, and 6 lies beyond the end even for an
    // insertion. None of the three calls notifies.
    spline.setNode(4, moved);
    spline.removeNode(-1);
    spline.insertNode(6, moved);
    EXPECT_EQ(calls, 4);
    EXPECT_TRUE(log.contains(LogLevel::Warning,
                             "SplineCurve::setNode: node index 4 is out of range (the spline has 4 nodes)."));

    const SplineCurve copy = spline;
    EXPECT_EQ(copy.nodeCount(), 4);
    // A copy takes the nodes but starts its own change count at zero.
    EXPECT_EQ(copy.changeCount(), 0u);
    expectVec(copy.sample(3.0f).position, {0, 0, 9}, "copied node");

    spline.removeChangedListener(id);
    spline.removeNode(0);
    EXPECT_EQ(calls, 4);
}

} // namespace
} // namespace engine
