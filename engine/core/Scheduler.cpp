/*
 * Forwards each call to the one scheduler held by the runtime, so all callers share a single list
 * of sequences.
 */
#include "engine/core/Scheduler.h"

#include "engine/core/Runtime.h"

namespace engine {

SequenceHandle Scheduler::run(const Object& owner, Sequence sequence) {
    return detail::Runtime::get().scheduler.start(std::move(sequence), &owner);
}

void Scheduler::stop(SequenceHandle& handle) {
    detail::Runtime::get().scheduler.stop(handle);
    // Empties the caller's handle; other copies of it keep their id.
    handle = {};
}

bool Scheduler::isRunning(SequenceHandle handle) {
    return detail::Runtime::get().scheduler.isRunning(handle);
}

void Scheduler::stopOwnedBy(const Object& owner) {
    detail::Runtime::get().scheduler.stopOwnedBy(&owner);
}

} // namespace engine
