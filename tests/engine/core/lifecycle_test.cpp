/*
 * Checks when and in what order component callbacks fire as objects are created, switched on and
 * off, and destroyed. Recorder appends its callbacks to the shared calls list, which the fixture
 * clears before each test. Tests then advance whole frames and count or compare the entries, so
 * the number of frames run before a check matters. Ref handles show whether an object is still
 * alive.
 */
#include "engine/core/Find.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "support/TestWorld.h"

#include <string>
#include <vector>

using namespace engine;

namespace {

/// Records every life-cycle call as "name:event".
std::vector<std::string> calls;

// Entries carry the name of the owning object, so recorders in one test need differently named
// objects to be counted apart.
class Recorder : public Component {
public:
    void awake() override { calls.push_back(name() + ":awake"); }
    void onEnable() override { calls.push_back(name() + ":enable"); }
    void start() override { calls.push_back(name() + ":start"); }
    void update() override { calls.push_back(name() + ":update"); }
    void onDisable() override { calls.push_back(name() + ":disable"); }
    void onDestroy() override { calls.push_back(name() + ":destroy"); }
};

int countOf(const std::string& call) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// The flag is set so that later frames create no second "late" object, which would double the
// counts.
class Spawner : public Component {
public:
    void update() override {
        if (!spawned) {
            spawned = true;
            GameObject::create("late").addComponent<Recorder>();
        }
    }
    bool spawned = false;
};

class Lifecycle : public plumo::test::TestWorld {
protected:
    Lifecycle() { calls.clear(); }
};

TEST_F(Lifecycle, StartRunsOnceBeforeTheFirstUpdate) {
    GameObject::create("a").addComponent<Recorder>();
    // Awake and enable run inside addComponent, before any frame; start waits for the first frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:awake", "a:enable"}));
    runFrames(3);
    EXPECT_EQ(countOf("a:start"), 1);
    EXPECT_EQ(countOf("a:update"), 3);
    // Each search gives the first match in the same vector, so comparing iterators compares order.
    // A missing start would yield end() and fail the check.
    const auto start = std::find(calls.begin(), calls.end(), "a:start");
    const auto update = std::find(calls.begin(), calls.end(), "a:update");
    EXPECT_LT(start, update);
}

TEST_F(Lifecycle, ComponentAddedDuringAFrameStartsTheNextFrame) {
    GameObject::create("spawner").addComponent<Spawner>();
    runFrames(1);
    // Awake runs at once even in the middle of a frame, while start and the first update both wait
    // for the following frame.
    EXPECT_EQ(countOf("late:awake"), 1);
    EXPECT_EQ(countOf("late:start"), 0);
    runFrames(1);
    EXPECT_EQ(countOf("late:start"), 1);
    EXPECT_EQ(countOf("late:update"), 1);
}

TEST_F(Lifecycle, DisabledComponentStartsOnlyOnceEnabled) {
    auto& r = GameObject::create("a").addComponent<Recorder>();
    // The component was already enabled when added, so this logs one disable. The pending start is
    // held back, not lost: it runs in the first frame after enabling.
    r.setEnabled(false);
    runFrames(2);
    EXPECT_EQ(countOf("a:start"), 0);
    EXPECT_EQ(countOf("a:disable"), 1);
    r.setEnabled(true);
    runFrames(1);
    EXPECT_EQ(countOf("a:start"), 1);
    EXPECT_EQ(countOf("a:enable"), 2);
}

TEST_F(Lifecycle, InactiveObjectAwakesOnFirstActivation) {
    auto& go = GameObject::create("a");
    // Switching the object off before adding the component holds back even awake. Activation later
    // delivers awake and enable inside setActive, without a frame.
    go.setActive(false);
    go.addComponent<Recorder>();
    EXPECT_TRUE(calls.empty());
    runFrames(1);
    EXPECT_TRUE(calls.empty());
    go.setActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:awake", "a:enable"}));
}

TEST_F(Lifecycle, DeactivatingAParentDisablesChildrenAndSkipsTheirUpdates) {
    auto& parent = GameObject::create("p");
    auto& child = GameObject::create("c", &parent.transform());
    child.addComponent<Recorder>();
    runFrames(1);
    parent.setActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    // The child's own flag is untouched; its effective state comes from the parent.
    EXPECT_TRUE(child.activeSelf());
    EXPECT_EQ(countOf("c:disable"), 1);
    runFrames(2);
    // The single update dates from the frame before deactivation. Reactivating repeats enable but
    // not awake.
    EXPECT_EQ(countOf("c:update"), 1);
    parent.setActive(true);
    EXPECT_EQ(countOf("c:enable"), 2);
    EXPECT_EQ(countOf("c:awake"), 1);
}

TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndTakesChildren) {
    auto& parent = GameObject::create("p");
    parent.addComponent<Recorder>();
    auto& child = GameObject::create("c", &parent.transform());
    child.addComponent<Recorder>();
    // These turn false once their targets are gone, so they can be tested after the plain
    // references above have become invalid.
    Ref<GameObject> parentRef(parent), childRef(child);
    runFrames(1);
    // This only schedules the removal, so the object is still alive until the next frame has run.
    Object::destroy(parent);
    EXPECT_TRUE(parentRef);
    runFrames(1);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(countOf("p:disable"), 1);
    EXPECT_EQ(countOf("p:destroy"), 1);
    EXPECT_EQ(countOf("c:destroy"), 1);
}

TEST_F(Lifecycle, DestroyImmediateAndDestroyingAComponentAlone) {
    auto& go = GameObject::create("a");
    auto& recorder = go.addComponent<Recorder>();
    Ref<Recorder> recorderRef(recorder);
    Ref<GameObject> goRef(go);
    Object::destroyImmediate(recorder);
    EXPECT_FALSE(recorderRef);
    EXPECT_TRUE(goRef);
    EXPECT_EQ(go.getComponent<Recorder>(), nullptr);
    // No frame has run: the immediate call itself delivers disable and then destroy, while the
    // object stays alive without its component.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:awake", "a:enable", "a:disable", "a:destroy"}));

    Object::destroy(go.transform()); // a transform alone cannot go
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "Cannot destroy the Transform of 'a' alone: destroy its object instead."));
    Object::destroyImmediate(go);
    EXPECT_FALSE(goRef);
}

TEST_F(Lifecycle, DestroyWithDelayWaitsGameTime) {
    Ref<GameObject> ref(GameObject::create("a"));
    Object::destroy(*ref, 0.5f);
    // 0.45 s falls short of the 0.5 s delay; another 0.1 s makes 0.55 s and passes it.
    runSeconds(0.45f);
    EXPECT_TRUE(ref);
    runSeconds(0.1f);
    EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, FindObjectOfTypeSkipsInactiveObjects) {
    auto& inactive = GameObject::create("inactive");
    inactive.addComponent<Recorder>();
    inactive.setActive(false);
    EXPECT_EQ(findObjectOfType<Recorder>(), nullptr);
    // Passing true includes inactive objects in the search.
    EXPECT_NE(findObjectOfType<Recorder>(true), nullptr);
    auto& active = GameObject::create("active").addComponent<Recorder>();
    EXPECT_EQ(findObjectOfType<Recorder>(), &active);
    EXPECT_EQ(GameObject::find("inactive"), nullptr);
    EXPECT_EQ(GameObject::find("active"), &active.gameObject());
}

TEST_F(Lifecycle, LayersOutsideTheRangeAreRefused) {
    auto& go = GameObject::create("a");
    go.setLayer(31);
    // Layer 31 is the last valid one. The refused call logs an error and leaves the layer at 31.
    go.setLayer(32);
    EXPECT_EQ(go.layer(), 31);
    EXPECT_TRUE(log.contains(LogLevel::Error, "Layer 32 of 'a' is outside 0..31."));
}

TEST_F(Lifecycle, GetComponentInChildrenHonoursActivity) {
    auto& root = GameObject::create("root");
    auto& child = GameObject::create("child", &root.transform());
    auto& r = child.addComponent<Recorder>();
    EXPECT_EQ(root.getComponentInChildren<Recorder>(), &r);
    child.setActive(false);
    EXPECT_EQ(root.getComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root.getComponentInChildren<Recorder>(true), &r);
    // The upward search starts at the object itself, so it returns the child's own transform and
    // not the root's, even though the child is inactive here.
    EXPECT_EQ(child.getComponentInParent<Transform>(), &child.transform());
}

} // namespace
