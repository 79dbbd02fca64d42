/*
 * Drives coroutines by polling: awaiters record in the promise what the body waits for, and
 * `advance` resumes the body once `due` agrees. A nested sequence lives in its parent's suspended
 * frame, so advancing the outermost one walks down to the innermost.
 */
#include "engine/core/Sequence.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <exception>

namespace engine {

// Swallowing the exception lets the coroutine reach its final suspension, so it counts as finished
// and an awaiting parent simply continues.
void Sequence::promise_type::unhandled_exception() {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        Log::error(fmt::format("Sequence stopped by an exception: {}", e.what()));
    } catch (...) {
        Log::error("Sequence stopped by an unknown exception");
    }
}

Sequence& Sequence::operator=(Sequence&& other) noexcept {
    if (this != &other) {
        if (handle_) {
            handle_.destroy();
        }
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Sequence::~Sequence() {
    if (handle_) {
        handle_.destroy();
    }
}

bool Sequence::start() {
    if (!handle_) {
        return true;
    }
    handle_.resume();
    return handle_.done();
}

bool Sequence::due(bool endOfFrame) const {
    const auto& p = handle_.promise();
    // A wait begun earlier in this frame can still meet this frame's update tick; the frame check
    // holds it back.
    const bool laterFrame = Time::frameCount() > p.yieldFrame;
    switch (p.wait) {
    case Wait::None:
        return !endOfFrame;
    case Wait::Seconds:
        return !endOfFrame && laterFrame && Time::time() >= p.untilTime;
    case Wait::NextFrame:
        return !endOfFrame && laterFrame;
    case Wait::EndOfFrame:
        return endOfFrame;
    case Wait::Until:
        // Evaluated last, so the predicate is not called at the end of a frame or in the frame
        // that began the wait.
        return !endOfFrame && laterFrame && (*p.predicate)();
    case Wait::Child:
        return false;
    }
    return false;
}

bool Sequence::advance(bool endOfFrame) {
    if (done()) {
        return true;
    }
    auto& p = handle_.promise();
    if (p.wait == Wait::Child) {
        if (!p.child->advance(endOfFrame)) {
            return false;
        }
        // The nested sequence finished: the parent goes on at once.
        p.wait = Wait::None;
        // The awaiter that holds the child dies once the parent resumes, so the pointer is dropped
        // first.
        p.child = nullptr;
        handle_.resume();
        return handle_.done();
    }
    if (!due(endOfFrame)) {
        return false;
    }
    // Reset before resuming, because the body may record its next wait during `resume` and a later
    // reset would erase it.
    p.wait = Wait::None;
    handle_.resume();
    return handle_.done();
}

bool Sequence::Awaiter::await_ready() {
    return child.start();
}

void Sequence::Awaiter::await_suspend(Handle parent) {
    parent.promise().wait = Wait::Child;
    parent.promise().child = &child;
}

void WaitSecondsAwaiter::await_suspend(Sequence::Handle h) const {
    auto& p = h.promise();
    p.wait = Sequence::Wait::Seconds;
    // At time 2.0, waiting 0.5 gives 2.5; a wait of 0 still lasts until a later frame.
    p.untilTime = Time::time() + seconds;
    p.yieldFrame = Time::frameCount();
}

void FrameAwaiter::await_suspend(Sequence::Handle h) const {
    auto& p = h.promise();
    p.wait = kind;
    p.yieldFrame = Time::frameCount();
}

bool UntilAwaiter::await_ready() {
    if ((*predicate)()) {
        delete predicate;
        predicate = nullptr;
        return true;
    }
    return false;
}

void UntilAwaiter::await_suspend(Sequence::Handle h) {
    auto& p = h.promise();
    p.wait = Sequence::Wait::Until;
    // The promise now owns the predicate and frees it when it is replaced or the coroutine frame
    // is destroyed.
    p.predicate.reset(predicate);
    p.yieldFrame = Time::frameCount();
}

} // namespace engine
