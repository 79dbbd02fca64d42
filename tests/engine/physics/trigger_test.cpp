/*
 * Checks when trigger callbacks arrive, how often, and on which side. A probe component writes its
 * steps and trigger calls into one ordered log, and the tests count entries in it after running
 * frames. The fixture supplies a box trigger of half size 1 at the origin with a probe attached;
 * tests move other colliders in and out, switch them off or destroy them. Entries contain the
 * other object's name, so the names given to spawned objects must match the strings that are
 * counted.
 */
#include "PhysicsTestSupport.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "support/TestWorld.h"

#include <functional>
#include <string>
#include <vector>

using namespace engine;
using plumo::test::spawn;

namespace {

/// Records "step" before every physics step of its object and "enter/stay/exit <other>" for every
/// trigger call, in order.
class TriggerProbe : public Component {
public:
    void fixedUpdate() override { log.push_back("step"); }
    void onTriggerEnter(Collider& other) override { log.push_back("enter " + other.name()); }
    void onTriggerStay(Collider& other) override { log.push_back("stay " + other.name()); }
    void onTriggerExit(Collider& other) override { log.push_back("exit " + other.name()); }

    // Matches whole entries, so "enter ball" does not count "stay ball" or an entry for another
    // name.
    int count(const std::string& entry) const {
        return static_cast<int>(std::count(log.begin(), log.end(), entry));
    }
    /// Trigger calls of each step after the first "enter": one count per step.
    std::vector<int> callsPerStepAfterEnter() const {
        std::vector<int> perStep;
        auto it =
            std::find_if(log.begin(), log.end(), [](const std::string& e) { return e.starts_with("enter"); });
        for (; it != log.end(); ++it) {
            if (*it == "step") {
                perStep.push_back(0);
            } else if (!perStep.empty()) {
                ++perStep.back();
            }
        }
        return perStep;
    }

    std::vector<std::string> log;
};

// The order of construction matters: the base class sets up the world first, then the members
// spawn into it, and the constructor body runs last, when the trigger already exists.
class Triggers : public plumo::test::TestWorld {
protected:
    Triggers() {
        trigger.setIsTrigger(true);
        trigger.setSize({2, 2, 2});
    }
    BoxCollider& trigger = spawn<BoxCollider>("trigger", {0, 0, 0});
    // Declared after the trigger because its initializer uses it; members are initialized in order
    // of declaration.
    TriggerProbe& triggerProbe = trigger.gameObject().addComponent<TriggerProbe>();
};

// Neither object has a rigidbody, so two static colliders must exchange trigger calls too, and
// both sides are told.
TEST_F(Triggers, EnterOnceStayEveryStepExitWhenSeparated) {
    SphereCollider& ball = spawn<SphereCollider>("ball", {5, 0, 0});
    TriggerProbe& ballProbe = ball.gameObject().addComponent<TriggerProbe>();
    runFrames(5);
    EXPECT_EQ(triggerProbe.count("enter ball"), 0);

    ball.transform().setPosition({0.5f, 0, 0});
    runFrames(20);
    EXPECT_EQ(triggerProbe.count("enter ball"), 1);
    EXPECT_EQ(ballProbe.count("enter trigger"), 1);
    const std::vector<int> perStep = triggerProbe.callsPerStepAfterEnter();
    // Makes sure the loop below has steps to look at; with an empty vector it would pass without
    // checking anything.
    ASSERT_GT(perStep.size(), 5u);
    for (int calls : perStep) {
        EXPECT_EQ(calls, 1);
    }
    // The number of stays equals the number of steps after the entering one, so the step that
    // reports the enter gives no stay of its own.
    EXPECT_EQ(triggerProbe.count("stay ball"), static_cast<int>(perStep.size()));
    EXPECT_EQ(ballProbe.count("stay trigger"), static_cast<int>(perStep.size()));

    ball.transform().setPosition({5, 0, 0});
    runFrames(10);
    EXPECT_EQ(triggerProbe.count("exit ball"), 1);
    EXPECT_EQ(ballProbe.count("exit trigger"), 1);
    // Unchanged since before the move: the step that reports the exit adds no stay.
    EXPECT_EQ(triggerProbe.count("stay ball"), static_cast<int>(perStep.size()));
    EXPECT_EQ(triggerProbe.count("enter ball"), 1);
}

TEST_F(Triggers, TwoCollidersOfOneObjectGiveTwoStaysPerStep) {
    GameObject& pet = GameObject::create("pet");
    pet.transform().setPosition({0, 0, 0});
    // The two spheres reach from x = -0.9 to 0.9 and so both lie inside the box. Contacts are
    // counted per pair of colliders, not per object, so both probes get two enters and then two
    // stays in each step.
    pet.addComponent<SphereCollider>().setCenter({-0.4f, 0, 0});
    pet.addComponent<SphereCollider>().setCenter({0.4f, 0, 0});
    TriggerProbe& petProbe = pet.addComponent<TriggerProbe>();
    runFrames(20);
    EXPECT_EQ(triggerProbe.count("enter pet"), 2);
    EXPECT_EQ(petProbe.count("enter trigger"), 2);
    const std::vector<int> perStep = triggerProbe.callsPerStepAfterEnter();
    ASSERT_GT(perStep.size(), 5u);
    for (size_t i = 0; i < perStep.size(); ++i) {
        EXPECT_EQ(perStep[i], 2) << "step " << i;
    }
    EXPECT_EQ(petProbe.count("stay trigger"), triggerProbe.count("stay pet"));
}

// However a collider leaves, the other side must get one exit and no further stays. The exit entry
// is built from the leaving collider's name, so that must still be readable when the call is made,
// even after a destroy.
TEST_F(Triggers, ExitWhenAColliderLeavesTheWorld) {
    struct Case {
        const char* name;
        std::function<void(SphereCollider&, BoxCollider&)> leave;
    };
    const std::vector<Case> cases = {
        {"disable ball", [](SphereCollider& ball, BoxCollider&) { ball.setEnabled(false); }},
        {"deactivate ball", [](SphereCollider& ball, BoxCollider&) { ball.gameObject().setActive(false); }},
        {"destroy ball", [](SphereCollider& ball, BoxCollider&) { Object::destroy(ball.gameObject()); }},
        {"destroy ball at once", [](SphereCollider& ball, BoxCollider&) { Object::destroyImmediate(ball); }},
        {"disable trigger", [](SphereCollider&, BoxCollider& t) { t.setEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Together with clearing the log, this makes a case independent of what the one before it
        // did.
        trigger.setEnabled(true);
        triggerProbe.log.clear();
        SphereCollider& ball = spawn<SphereCollider>("ball", {0.5f, 0, 0});
        runFrames(5);
        ASSERT_EQ(triggerProbe.count("enter ball"), 1);
        // The ball may be gone after this call, so the code below does not use the reference again
        // and relies on the log and a lookup by name.
        c.leave(ball, trigger);
        runFrames(5);
        EXPECT_EQ(triggerProbe.count("exit ball"), 1);
        const int stays = triggerProbe.count("stay ball");
        runFrames(5);
        EXPECT_EQ(triggerProbe.count("stay ball"), stays);
        // Some cases take away the collider but not its object. Whatever is still found is removed
        // so that it cannot be mistaken for the next case's ball.
        if (GameObject* left = GameObject::find("ball")) {
            Object::destroyImmediate(*left);
        }
    }
}

// The ball overlaps the box between y = 1.25 and -1.25 and crosses that range at roughly 6 to 9
// m/s. This takes about a third of a second, or some 16 steps of 0.02 s, so stays must appear
// between the enter and the exit.
TEST_F(Triggers, AFallingBodyEntersAndLeaves) {
    SphereCollider& ball = spawn<SphereCollider>("ball", {0, 3, 0});
    ball.setRadius(0.25f);
    ball.gameObject().addComponent<Rigidbody>();
    runSeconds(2.0f);
    EXPECT_LT(ball.transform().position().y, -3.0f);
    EXPECT_EQ(triggerProbe.count("enter ball"), 1);
    EXPECT_EQ(triggerProbe.count("exit ball"), 1);
    EXPECT_GT(triggerProbe.count("stay ball"), 0);
}

TEST_F(Triggers, ATriggerOnABodyMovesWithIt) {
    // The trigger rides on a falling body and passes a static sphere on its way down.
    GameObject& carrier = GameObject::create("carrier");
    carrier.transform().setPosition({0, 4, 0});
    carrier.addComponent<Rigidbody>();
    SphereCollider& sensor = carrier.addComponent<SphereCollider>();
    sensor.setIsTrigger(true);
    TriggerProbe& carrierProbe = carrier.addComponent<TriggerProbe>();
    // The fixture's box surrounds the origin, where the post goes; switched off, it leaves the
    // sensor and the post as the one pair to test.
    trigger.setEnabled(false);
    spawn<SphereCollider>("post", {0, 0, 0});
    runSeconds(2.0f);
    EXPECT_EQ(carrierProbe.count("enter post"), 1);
    EXPECT_EQ(carrierProbe.count("exit post"), 1);
}

TEST_F(Triggers, NoContactsWithoutATrigger) {
    // Undoes the fixture's setting. The shapes still overlap, which shows that the calls depend on
    // the trigger flag and not on overlap alone.
    trigger.setIsTrigger(false);
    SphereCollider& ball = spawn<SphereCollider>("ball", {0.5f, 0, 0});
    TriggerProbe& ballProbe = ball.gameObject().addComponent<TriggerProbe>();
    runFrames(10);
    EXPECT_EQ(triggerProbe.count("enter ball"), 0);
    EXPECT_EQ(ballProbe.count("enter trigger"), 0);
}

} // namespace
