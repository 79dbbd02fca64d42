#pragma once

#include <utility>
#include <vector>

namespace engine {
class Collider;
}

namespace engine::detail {

/// The overlapping collider pairs that have a trigger among them, and the enter / stay / exit calls that
/// their changes from one physics step to the next make. Each call goes to the enabled components of both
/// objects (and of the object of a collider's rigidbody when that is another one), naming the other
/// collider; inactive objects receive nothing.
class TriggerContacts {
public:
    using Overlap = std::pair<Collider*, Collider*>;

    /// Takes this step's overlaps (either order, repeats allowed): enter for a pair that is new, stay for
    /// one that lasts, exit for one that ended.
    void update(const std::vector<Overlap>& overlaps);
    /// The collider leaves the world: its pairs end now, with exit calls.
    void remove(Collider& collider);
    /// Forgets every pair without calls.
    void clear() { pairs_.clear(); }

private:
    bool contains(const Overlap& pair) const;

    std::vector<Overlap> pairs_; // each pair once, lower instance id first
};

} // namespace engine::detail
