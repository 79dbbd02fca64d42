#pragma once

#include "engine/core/Object.h"
#include "engine/core/Sequence.h"

#include <memory>
#include <vector>

namespace engine {

/// Identifies a running sequence; a default handle refers to none.
struct SequenceHandle {
    int id = 0;
    explicit operator bool() const { return id != 0; }
};

/// Runs sequences for owners: a sequence stops when it is stopped, finishes, or its owner is destroyed.
/// Stopping is safe from inside any sequence; a stopped sequence never resumes.
class SequenceRunner {
public:
    /// Runs the first segment at once; the handle is empty when the sequence finished in it.
    SequenceHandle start(Sequence sequence, const Object* owner);
    void stop(SequenceHandle handle);
    void stopOwnedBy(const Object* owner);
    void stopAll();
    bool isRunning(SequenceHandle handle) const;
    size_t runningCount() const;
    /// Advances every due sequence: after `update` (endOfFrame false) or at the end of the frame.
    void tick(bool endOfFrame);

private:
    struct Entry {
        int id;
        const Object* owner;
        std::shared_ptr<detail::Liveness> ownerLiveness;
        Sequence sequence;
        bool stopped = false;
    };
    Entry* find(int id) const;
    void compact();

    std::vector<std::unique_ptr<Entry>> entries_;
    int depth_ = 0;
    int nextId_ = 1;
};

} // namespace engine
