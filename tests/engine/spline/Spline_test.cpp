/*
 * Checks the Spline component, which places a node curve in the world through its object's
 * transform and can derive handles from neighbouring nodes. The fixture starts with two
 * position-only nodes, on an object raised by 1 under a parent. Samples are therefore expected in
 * world space, while node data and sampleLocal stay in the object's own space.
 */
#include "engine/core/GameObject.h"
#include "engine/math/MathUtils.h"
#include "engine/spline/Spline.h"
#include "support/TestWorld.h"

#include <glm/geometric.hpp>
#include <string>

using namespace engine;

namespace {

void expectVec(const glm::vec3& actual, const glm::vec3& expected, const std::string& what,
               float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

/// A spline object under a parent that is moved and turned.
class SplineComponent : public plumo::test::TestWorld {
protected:
    SplineComponent()
        : parent(GameObject::create("parent")),
          spline(GameObject::create("path", &parent.transform()).addComponent<Spline>()) {
        spline.transform().setLocalPosition({0.0f, 1.0f, 0.0f});
        spline.setAutoHandles(true);
        spline.setNodes({{{0, 0, 0}}, {{0, 0, 2}}});
    }

    // Must be declared before spline: members are initialised in declaration order, and the
    // spline's object is created under this parent.
    GameObject& parent;
    Spline& spline;
};

TEST_F(SplineComponent, SamplesInWorldSpaceUnderAMovedParent) {
    parent.transform().setPosition({10.0f, 0.0f, 0.0f});
    parent.transform().setRotation(quatFromEuler(0.0f, 90.0f, 0.0f)); // local +z becomes world +x

    expectVec(spline.sample(0.0f).position, {10.0f, 1.0f, 0.0f}, "t = 0 is the first node");
    // The node (0, 0, 2) is raised to (0, 1, 2), turned to (2, 1, 0) and shifted by 10 to (12, 1,
    // 0).
    expectVec(spline.sample(1.0f).position, {12.0f, 1.0f, 0.0f}, "t = 1 is the second node");
    const SplineSample middle = spline.sample(0.5f);
    expectVec(middle.position, {11.0f, 1.0f, 0.0f}, "smooth handles run evenly along a straight pair");
    expectVec(middle.tangent, {1.0f, 0.0f, 0.0f}, "tangent");
    expectVec(middle.rotation * glm::vec3(0, 0, 1), {1.0f, 0.0f, 0.0f}, "frame faces along the tangent");
    expectVec(middle.up, {0.0f, 1.0f, 0.0f}, "up");
    // Leaves out the parent's placement and the object's own raise, so y is 0 here.
    expectVec(spline.sampleLocal(0.5f).position, {0.0f, 0.0f, 1.0f}, "local sample");

    // No node changes, so sampling has to use the current transform and not positions kept from
    // earlier.
    parent.transform().setPosition({0.0f, 0.0f, -5.0f});
    expectVec(spline.sample(1.0f).position, {2.0f, 1.0f, -5.0f}, "follows the parent");
}

TEST_F(SplineComponent, AutoHandlesMakeASmoothCurveThroughPositionOnlyNodes) {
    // The middle node's neighbours are now (0, 0, 0) and (2, 0, 2). A sixth of their difference is
    // (1/3, 0, 1/3), which added to the node (0, 0, 2) gives the handle expected below.
    spline.addNode({{2, 0, 2}}); // handle left at the origin, as a hose fit adds it
    ASSERT_EQ(spline.nodeCount(), 3);
    // The middle node's handle lies along the line between its neighbours.
    expectVec(spline.node(1).direction, {1.0f / 3.0f, 0.0f, 2.0f + 1.0f / 3.0f}, "middle handle");
    expectVec(spline.sample(1.0f).tangent, glm::normalize(glm::vec3(1, 0, 1)), "tangent at the middle node");
    expectVec(spline.sample(2.0f).position, {2.0f, 1.0f, 2.0f}, "t = 2 is the third node");

    // Must come before setNode, or the handle given there would be replaced by a derived one.
    spline.setAutoHandles(false);
    spline.setNode(1, {{0, 0, 2}, {0, 0, 2}});
    expectVec(spline.node(1).direction, {0.0f, 0.0f, 2.0f}, "handles kept as given without auto handles");
}

TEST_F(SplineComponent, EveryNodeChangeNotifiesOnceAndRefusedChangesDoNot) {
    int changes = 0;
    const int id = spline.addChangedListener([&] { ++changes; });
    spline.addNode({{0, 0, 4}});
    spline.setNode(0, {{1, 0, 0}});
    spline.insertNode(1, {{0, 0, 1}});
    spline.removeNode(3);
    // Four edits give four calls, even though automatic handles can also alter the neighbours of
    // an edited node.
    EXPECT_EQ(changes, 4);
    expectVec(spline.sample(0.0f).position, {1.0f, 1.0f, 0.0f}, "rebuilt after the change");

    // Two nodes, plus two added, less one removed leaves three, so 7 and -1 are both out of range.
    spline.removeNode(7);
    spline.setNode(-1, {});
    EXPECT_EQ(changes, 4);
    EXPECT_TRUE(
        log.contains(LogLevel::Warning,
                     "SplineCurve::removeNode: node index 7 is out of range (the spline has 3 nodes)."));

    spline.setAutoHandles(false);
    // Reset after switching automatic handles off, so the count does not depend on whether the
    // switch itself notifies.
    changes = 0;
    spline.setNode(2, {{0, 0, 5}, {0, 0, 6}});
    spline.removeChangedListener(id);
    spline.addNode({{0, 0, 8}});
    // Only setNode is counted, because the listener is gone before the last addNode.
    EXPECT_EQ(changes, 1);
}

} // namespace
