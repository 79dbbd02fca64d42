#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

/// A timed sequence: a coroutine advanced by the frame loop. Its body awaits `waitSeconds`,
/// `nextFrame`, `endOfFrame`, `waitUntil` or another `Sequence` (which then runs nested).
///
///     Sequence blink(Ref<GameObject> target) {
///         co_await waitSeconds(0.5f);
///         if (target) target->setActive(false);
///     }
class Sequence {
public:
    enum class Wait { None, Seconds, NextFrame, EndOfFrame, Until, Child };

    struct promise_type {
        Wait wait = Wait::None;
        float untilTime = 0.0f;
        int yieldFrame = 0;
        std::unique_ptr<std::function<bool()>> predicate;
        Sequence* child = nullptr; // owned by the awaiter in the suspended frame

        Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Sequence& operator=(Sequence&& other) noexcept;
    ~Sequence();

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return !handle_ || handle_.done(); }
    /// Runs the next segment (after the initial start) when the sequence's wait is over for this moment.
    /// Returns true once the sequence has finished.
    bool advance(bool endOfFrame);
    /// Runs the first segment; returns true when the sequence finished in it.
    bool start();

    struct Awaiter;
    /// Awaiting a sequence runs it nested: its first segment at once, the rest as it becomes due.
    Awaiter operator co_await() &&;

private:
    bool due(bool endOfFrame) const;
    Handle handle_{};
};

struct Sequence::Awaiter {
    Sequence child;
    bool await_ready();
    void await_suspend(Handle parent);
    void await_resume() {}
};

inline Sequence::Awaiter Sequence::operator co_await() && {
    return Awaiter{std::move(*this)};
}

struct WaitSecondsAwaiter {
    float seconds;
    bool await_ready() const { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const {}
};

struct FrameAwaiter {
    Sequence::Wait kind;
    bool await_ready() const { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const {}
};

/// Holds its predicate by raw pointer so the awaiter stays trivially destructible: GCC 12 mishandles the
/// lifetime of non-trivial temporaries inside `co_await` expressions.
struct UntilAwaiter {
    std::function<bool()>* predicate; // handed to the promise on suspension, freed here otherwise
    bool await_ready();
    void await_suspend(Sequence::Handle h);
    void await_resume() const {}
};

/// Resumes once `seconds` of scaled game time have passed (never in the frame it started).
inline WaitSecondsAwaiter waitSeconds(float seconds) {
    return {seconds};
}
/// Resumes in the next frame, after `update`.
inline FrameAwaiter nextFrame() {
    return {Sequence::Wait::NextFrame};
}
/// Resumes at the end of this frame, after rendering.
inline FrameAwaiter endOfFrame() {
    return {Sequence::Wait::EndOfFrame};
}
/// Resumes in the first later frame in which `predicate` is true (at once when it already is).
/// The predicate must be a named object, not a lambda written inside the `co_await` expression:
/// GCC 12 destroys such a temporary's captures twice.
template <class F>
UntilAwaiter waitUntil(F& predicate) {
    return {new std::function<bool()>(predicate)};
}
template <class F>
UntilAwaiter waitUntil(F&& predicate) = delete;

} // namespace engine
