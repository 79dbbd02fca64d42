/*
 * Checks how local and world placement follow from each other in a transform hierarchy. The tests
 * build small parent and child chains in the fixture's world, change one side through a setter and
 * compare the other side with values worked out by hand or through the matrices. Refused parenting
 * and sibling order are covered as well.
 */
#include "engine/core/GameObject.h"
#include "engine/math/MathUtils.h"
#include "support/GlmExpect.h"
#include "support/TestWorld.h"

#include <glm/gtc/matrix_transform.hpp>

using namespace engine;

namespace {

using plumo::test::expectNear;

class TransformTest : public plumo::test::TestWorld {};

TEST_F(TransformTest, ParentingKeepsOrResetsTheWorldPlacement) {
    auto& parent = GameObject::create("parent");
    parent.transform().setPosition({10.0f, 0.0f, 0.0f});
    parent.transform().setRotation(quatFromEuler(0.0f, 90.0f, 0.0f));
    parent.transform().setLocalScale(glm::vec3(2.0f));

    auto& kept = GameObject::create("kept");
    kept.transform().setPosition({10.0f, 0.0f, 4.0f});
    kept.transform().setParent(&parent.transform(), true);
    expectNear(kept.transform().position(), {10.0f, 0.0f, 4.0f});
    // The child lies 4 units from the parent in the world, and the parent's scale of 2 halves that
    // to 2 local units.
    expectNear(kept.transform().localPosition(),
               {-2.0f, 0.0f, 0.0f}); // +z world is -x local after 90° about y
    expectNear(kept.transform().lossyScale(), glm::vec3(1.0f));
    // The world scale of 1 is kept by dividing out the parent: 1 / 2 = 0.5.
    expectNear(kept.transform().localScale(), glm::vec3(0.5f));

    auto& reset = GameObject::create("reset");
    reset.transform().setLocalPosition({1.0f, 0.0f, 0.0f});
    // Passing false keeps the local values, so the object moves in the world instead.
    reset.transform().setParent(&parent.transform(), false);
    expectNear(reset.transform().localPosition(), {1.0f, 0.0f, 0.0f});
    expectNear(reset.transform().position(), {10.0f, 0.0f, -2.0f}); // local +x maps to world -z, scaled by 2
}

TEST_F(TransformTest, MatricesAndPointTransformsAgree) {
    auto& parent = GameObject::create("parent");
    parent.transform().setPosition({1.0f, 2.0f, 3.0f});
    parent.transform().setRotation(quatFromEuler(30.0f, 45.0f, 10.0f));
    parent.transform().setLocalScale({1.0f, 2.0f, 3.0f});
    auto& child = GameObject::create("child", &parent.transform());
    child.transform().setLocalPosition({0.5f, -1.0f, 2.0f});
    // A quarter turn about z only swaps the child's x and y axes against the parent's, so the
    // parent's uneven scale brings in no shear.
    child.transform().setLocalRotation(quatFromEuler(0.0f, 0.0f, 90.0f));

    const Transform& t = child.transform();
    const glm::vec3 p(0.3f, 0.2f, -0.7f);
    expectNear(t.transformPoint(p), glm::vec3(t.localToWorldMatrix() * glm::vec4(p, 1.0f)));
    expectNear(t.inverseTransformPoint(t.transformPoint(p)), p);
    // The vector p is not of unit length, so this round trip would also show a direction being
    // normalized on the way.
    expectNear(t.inverseTransformDirection(t.transformDirection(p)), p);
    expectNear(glm::vec3(t.worldToLocalMatrix() * t.localToWorldMatrix() * glm::vec4(p, 1.0f)), p);
    expectNear(t.forward(), t.rotation() * glm::vec3(0, 0, 1));
    expectNear(glm::cross(t.up(), t.forward()), t.right()); // left-handed basis
}

TEST_F(TransformTest, LookAtTurnsForwardTowardTheTarget) {
    auto& go = GameObject::create("eye");
    go.transform().setPosition({0.0f, 1.0f, 0.0f});
    // The target is at the eye's own height, so forward stays level and up remains the world's up.
    go.transform().lookAt(glm::vec3(5.0f, 1.0f, 0.0f));
    expectNear(go.transform().forward(), {1.0f, 0.0f, 0.0f});
    expectNear(go.transform().up(), {0.0f, 1.0f, 0.0f});
    expectNear(go.transform().right(), {0.0f, 0.0f, -1.0f});
}

TEST_F(TransformTest, ParentingUnderADescendantIsRefused) {
    auto& a = GameObject::create("a");
    auto& b = GameObject::create("b", &a.transform());
    // Accepting this would make a and b each other's ancestors, and a walk up the parents would
    // never reach a root. The call must leave a as a root and log an error.
    a.transform().setParent(&b.transform());
    EXPECT_EQ(a.transform().parent(), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Error, "Cannot parent 'a' under its own descendant 'b'."));
}

TEST_F(TransformTest, SiblingOrder) {
    auto& p = GameObject::create("p");
    auto& a = GameObject::create("a", &p.transform());
    auto& b = GameObject::create("b", &p.transform());
    // The children start as a, b and become b, a, which puts a at index 1.
    a.transform().setAsLastSibling();
    EXPECT_EQ(p.transform().getChild(0), &b.transform());
    EXPECT_EQ(a.transform().siblingIndex(), 1);
    EXPECT_EQ(p.transform().getChild(5), nullptr);
}

} // namespace
