#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace engine {

/// A list of listeners called in the order they subscribed. Listeners may subscribe or unsubscribe
/// while the event is invoked; changes take effect at the next invocation.
template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    int subscribe(Listener listener) {
        listeners_.emplace_back(nextId_, std::move(listener));
        return nextId_++;
    }
    void unsubscribe(int id) {
        std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
    }
    void clear() { listeners_.clear(); }
    bool empty() const { return listeners_.empty(); }

    void invoke(Args... args) const {
        const auto snapshot = listeners_;
        for (const auto& [id, listener] : snapshot) {
            listener(args...);
        }
    }

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

} // namespace engine
