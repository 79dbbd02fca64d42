/*
 * Checks coroutine sequences and delayed calls, started through a component or through the
 * Scheduler. A sequence runs up to its first wait inside the starting call and resumes in later
 * frames; the tests record progress in local variables and advance fixed frames of 0.1 s.
 * Sequences end by finishing, by being stopped through their handle, or when their owner is
 * disabled, deactivated or destroyed.
 */
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Time.h"
#include "support/TestWorld.h"

#include <vector>

using namespace engine;

namespace {

class Host : public Component {};

// The coroutine keeps a reference to the vector across its waits, so the caller's vector must
// outlive the sequence.
Sequence recordSteps(std::vector<int>& steps) {
    steps.push_back(1);
    co_await nextFrame();
    steps.push_back(2);
    co_await waitSeconds(1.0f);
    steps.push_back(3);
}

class Sequences : public plumo::test::TestWorld {
protected:
    // With 0.1 s per frame, ten frames make one second at normal time scale.
    Sequences() : TestWorld(0.1f) {}
    Host& host = GameObject::create("host").addComponent<Host>();
};

TEST_F(Sequences, FirstSegmentRunsAtOnceThenFramesAndSeconds) {
    std::vector<int> steps;
    auto handle = host.startSequence(recordSteps(steps));
    EXPECT_EQ(steps, std::vector<int>{1});
    EXPECT_TRUE(host.isSequenceRunning(handle));
    runFrames(1);
    EXPECT_EQ(steps, (std::vector<int>{1, 2}));
    // The one-second wait begins in frame 1, so it ends in frame 11, not frame 10.
    runFrames(9); // 0.9 s after the wait began
    EXPECT_EQ(steps.size(), 2u);
    runFrames(1);
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(host.isSequenceRunning(handle));
}

TEST_F(Sequences, WaitSecondsHonoursTimeScale) {
    // Each frame now adds 0.025 s of game time. Forty frames reach 1 s, and the test runs 41 to
    // leave room for rounding.
    Time::setTimeScale(0.25f);
    bool done = false;
    // The flag is a parameter and not a capture: the coroutine keeps its parameters, but this
    // temporary lambda and any captures die at the end of the statement.
    host.startSequence([](bool& flag) -> Sequence {
        co_await waitSeconds(1.0f);
        flag = true;
    }(done));
    runFrames(39); // 3.9 s of frames = 0.975 s of game time
    EXPECT_FALSE(done);
    runFrames(2);
    EXPECT_TRUE(done);
}

TEST_F(Sequences, EndOfFrameWaitUntilAndNesting) {
    std::vector<std::string> trace;
    bool gate = false;
    auto child = [](std::vector<std::string>& t) -> Sequence {
        t.push_back("child-start");
        co_await nextFrame();
        t.push_back("child-end");
    };
    // This lambda captures by reference and is named, so its captures stay valid while the
    // coroutine is suspended; a temporary would not last.
    auto parent = [&](std::vector<std::string>& t) -> Sequence {
        co_await endOfFrame();
        t.push_back("end-of-frame");
        auto opened = [&] { return gate; };
        co_await waitUntil(opened);
        t.push_back("gate");
        co_await child(t);
        t.push_back("after-child");
    };
    host.startSequence(parent(trace));
    EXPECT_TRUE(trace.empty());
    runFrames(1);
    EXPECT_EQ(trace, std::vector<std::string>{"end-of-frame"});
    // Two frames with the gate closed add nothing to the trace. Once it opens, a single frame
    // passes the wait and runs straight on into the child's first segment.
    runFrames(2);
    gate = true;
    runFrames(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"end-of-frame", "gate", "child-start"}));
    // The child's end resumes the parent in the same frame, so both entries appear together.
    runFrames(1);
    EXPECT_EQ(trace,
              (std::vector<std::string>{"end-of-frame", "gate", "child-start", "child-end", "after-child"}));
}

TEST_F(Sequences, WaitUntilKeepsItsPredicatesCapturesUntilTheSequenceEnds) {
    auto shared = std::make_shared<int>(0);
    auto handle = host.startSequence([](std::shared_ptr<int> value) -> Sequence {
        auto ready = [value] { return *value == 1; };
        co_await waitUntil(ready);
        co_await nextFrame();
    }(shared));
    EXPECT_EQ(shared.use_count(), 4); // ours, the argument, the named predicate and its copy in the wait
    *shared = 1;
    // The predicate now holds, which takes the sequence to its last wait; the following frame
    // finishes it and releases the three other owners.
    runFrames(1);
    EXPECT_TRUE(host.isSequenceRunning(handle));
    runFrames(1);
    EXPECT_FALSE(host.isSequenceRunning(handle));
    EXPECT_EQ(shared.use_count(), 1);
}

TEST_F(Sequences, DeactivatingAParentStopsTheChildsSequences) {
    auto& parent = GameObject::create("parent");
    auto& childHost = GameObject::create("child", &parent.transform()).addComponent<Host>();
    std::vector<int> steps;
    auto handle = childHost.startSequence(recordSteps(steps));
    parent.setActive(false);
    EXPECT_FALSE(childHost.isSequenceRunning(handle));
    // Reactivation does not revive a stopped sequence. Twenty frames are 2 s, longer than the
    // whole sequence would need, so a resumed one would show.
    parent.setActive(true);
    runFrames(20);
    EXPECT_EQ(steps, std::vector<int>{1});
}

TEST_F(Sequences, DisablingOrDestroyingTheComponentStopsItsSequences) {
    std::vector<int> a, b;
    host.startSequence(recordSteps(a));
    // Disabling drops the sequence at once, before its second step, unlike the deferred
    // destruction below.
    host.setEnabled(false);
    auto& other = GameObject::create("other").addComponent<Host>();
    other.startSequence(recordSteps(b));
    Object::destroy(other.gameObject()); // at the end of the frame: the next-frame segment still runs
    runFrames(20);
    EXPECT_EQ(a, std::vector<int>{1});
    EXPECT_EQ(b, (std::vector<int>{1, 2}));
}

TEST_F(Sequences, StoppedSchedulerHandleNeverResumes) {
    std::vector<int> steps;
    auto handle = Scheduler::run(host.gameObject(), recordSteps(steps));
    EXPECT_TRUE(Scheduler::isRunning(handle));
    // Stopping also clears the handle that is passed in, so it tests false afterwards.
    Scheduler::stop(handle);
    EXPECT_FALSE(handle);
    runFrames(20);
    EXPECT_EQ(steps, std::vector<int>{1});
}

TEST_F(Sequences, SchedulerSequenceStopsWithItsOwner) {
    std::vector<int> steps;
    auto handle = Scheduler::run(host, recordSteps(steps));
    // Ownership was given to the component, and destroying its object ends the sequence without
    // waiting for a frame.
    Object::destroyImmediate(host.gameObject());
    EXPECT_FALSE(Scheduler::isRunning(handle));
    runFrames(20);
    EXPECT_EQ(steps, std::vector<int>{1});
}

TEST_F(Sequences, ASequenceMayStopItselfAndOthers) {
    SequenceHandle self, victim;
    std::vector<int> victimSteps;
    int after = 0;
    victim = Scheduler::run(host, recordSteps(victimSteps));
    // Handles go in by reference because self is assigned only after run returns, when the first
    // segment has already run. The opening wait makes sure the body sees the assigned handle.
    self = Scheduler::run(host, [](SequenceHandle& me, SequenceHandle& other, int& count) -> Sequence {
        co_await nextFrame();
        Scheduler::stop(other);
        // Stopping itself does not cut the current segment short: the first increment still runs,
        // and the sequence never resumes from the wait after it.
        Scheduler::stop(me);
        ++count;
        co_await nextFrame();
        ++count;
    }(self, victim, after));
    runFrames(20);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(victimSteps.size(), 2u); // it ran its frame-1 segment before being stopped in the same tick
}

TEST_F(Sequences, DelayedCallsRepeatCancelAndDieWithTheComponent) {
    int once = 0, repeated = 0;
    // At 0.1 s a frame, 0.25 s is not reached after two frames (0.2 s) but is after three (0.3 s).
    host.invoke(
        "once", [&] { ++once; }, 0.25f);
    // First delay and interval both equal one frame, so five frames give five calls.
    host.invoke(
        "repeat", [&] { ++repeated; }, 0.1f, 0.1f);
    EXPECT_TRUE(host.isInvoking("once"));
    runFrames(2);
    EXPECT_EQ(once, 0);
    runFrames(1);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(host.isInvoking("once"));
    runFrames(2);
    EXPECT_EQ(repeated, 5);
    host.cancelInvoke("repeat");
    runFrames(5);
    EXPECT_EQ(repeated, 5);

    host.invoke(
        "later", [&] { ++once; }, 0.1f);
    // The pending call dies with the component, so the count stays at the one call made earlier.
    Object::destroyImmediate(host);
    runFrames(5);
    EXPECT_EQ(once, 1);
}

} // namespace
