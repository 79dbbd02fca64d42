#pragma once

#include "engine/core/Event.h"

#include <utility>

namespace plumo::test {

/// Subscribes a listener to a program-wide event for the lifetime of the object, so a failed test never
/// leaves a listener behind for the next one.
template <class... Args>
class ScopedSubscription {
public:
    ScopedSubscription(engine::Event<Args...>& event, typename engine::Event<Args...>::Listener listener)
        : event_(event), id_(event.subscribe(std::move(listener))) {}
    ~ScopedSubscription() { event_.unsubscribe(id_); }
    ScopedSubscription(const ScopedSubscription&) = delete;
    ScopedSubscription& operator=(const ScopedSubscription&) = delete;

private:
    engine::Event<Args...>& event_;
    int id_;
};

} // namespace plumo::test
