/*
 * Keeps sequences in a list and advances them on each tick. Stopping only marks an entry;
 * `compact` removes the marked ones, but does nothing while `depth_` shows that a first segment, a
 * tick or a removal is in progress. A sequence can therefore start or stop others, or itself,
 * without its frame being destroyed while it runs.
 */
#include "engine/core/SequenceRunner.h"

namespace engine {

SequenceHandle SequenceRunner::start(Sequence sequence, const Object* owner) {
    if (!sequence.valid()) {
        return {};
    }
    auto entry = std::make_unique<Entry>(
        Entry{nextId_++, owner, owner ? owner->liveness() : nullptr, std::move(sequence)});
    // The entry's heap address stays valid when nested starts make the vector reallocate.
    Entry* e = entry.get();
    entries_.push_back(std::move(entry));
    ++depth_;
    const bool finished = e->sequence.start();
    --depth_;
    // The first segment may have stopped its own entry, so that case gives an empty handle too.
    const SequenceHandle handle{e->stopped || finished ? 0 : e->id};
    if (finished) {
        e->stopped = true;
    }
    compact();
    return handle;
}

SequenceRunner::Entry* SequenceRunner::find(int id) const {
    for (const auto& e : entries_) {
        if (e->id == id) {
            return e.get();
        }
    }
    return nullptr;
}

void SequenceRunner::stop(SequenceHandle handle) {
    if (Entry* e = find(handle.id)) {
        e->stopped = true;
    }
    compact();
}

void SequenceRunner::stopOwnedBy(const Object* owner) {
    for (const auto& e : entries_) {
        if (e->owner == owner) {
            e->stopped = true;
        }
    }
    compact();
}

void SequenceRunner::stopAll() {
    for (const auto& e : entries_) {
        e->stopped = true;
    }
    compact();
}

bool SequenceRunner::isRunning(SequenceHandle handle) const {
    const Entry* e = find(handle.id);
    return e && !e->stopped;
}

size_t SequenceRunner::runningCount() const {
    size_t n = 0;
    for (const auto& e : entries_) {
        n += e->stopped ? 0 : 1;
    }
    return n;
}

void SequenceRunner::tick(bool endOfFrame) {
    ++depth_;
    // Sequences started while ticking ran their first segment already; they wait for the next tick.
    const size_t count = entries_.size();
    // Indexing survives growth of the list, and nothing is removed while `depth_` is raised, so
    // `count` stays in range.
    for (size_t i = 0; i < count; ++i) {
        Entry* e = entries_[i].get();
        if (e->stopped) {
            continue;
        }
        // Checked before advancing, so the body does not resume after its owner is gone; entries
        // without an owner skip this.
        if (e->ownerLiveness && !e->ownerLiveness->alive) {
            e->stopped = true;
            continue;
        }
        if (e->sequence.advance(endOfFrame)) {
            e->stopped = true;
        }
    }
    --depth_;
    compact();
}

void SequenceRunner::compact() {
    if (depth_ > 0) {
        return;
    }
    // Destroying a sequence frame may destroy objects whose teardown stops more sequences.
    ++depth_;
    std::vector<std::unique_ptr<Entry>> finished;
    std::erase_if(entries_, [&](std::unique_ptr<Entry>& e) {
        if (e->stopped) {
            finished.push_back(std::move(e));
            return true;
        }
        return false;
    });
    // Frames die here, after `entries_` is consistent again. Entries stopped by their teardown are
    // only marked and leave at a later `compact`.
    finished.clear();
    --depth_;
}

} // namespace engine
