/*
 * Forwards a component's requests to the shared runtime, which keeps the sequences and delayed
 * calls, with the component passed along as their owner. Object-related queries go through the
 * back pointer that `GameObject::attach` sets. That pointer is still null in a component's
 * constructor, so these methods must not be called there.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

Component::Component() = default;

Component::~Component() {
    // Refs read as absent from here on, also while the object's other components are deleted.
    liveness()->alive = false;
    // The derived parts are already destroyed here, so only the base class state may be used.
    detail::Runtime::get().componentDeleted(*this);
}

Transform& Component::transform() const {
    return gameObject_->transform();
}

const std::string& Component::name() const {
    return gameObject_->name();
}

void Component::setName(std::string name) {
    gameObject_->setName(std::move(name));
}

void Component::setEnabled(bool enabled) {
    detail::Runtime::get().setEnabled(*this, enabled);
}

// The component's own flag and the object's state are independent; both must be true.
bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_->activeInHierarchy();
}

// A refused start returns a default handle and logs a warning, so callers need not test first.
SequenceHandle Component::startSequence(Sequence sequence) {
    if (!isActiveAndEnabled() || destroyed_) {
        Log::warning(fmt::format("Sequence not started: '{}' is inactive.", name()));
        return {};
    }
    return detail::Runtime::get().componentSequences.start(std::move(sequence), this);
}

// Clears the caller's handle too; other copies of it keep their value.
void Component::stopSequence(SequenceHandle& handle) {
    detail::Runtime::get().componentSequences.stop(handle);
    handle = {};
}

void Component::stopAllSequences() {
    detail::Runtime::get().componentSequences.stopOwnedBy(this);
}

bool Component::isSequenceRunning(SequenceHandle handle) const {
    return detail::Runtime::get().componentSequences.isRunning(handle);
}

void Component::invoke(const std::string& name, std::function<void()> call, float delay, float repeatRate) {
    detail::Runtime::get().addDelayedCall(*this, name, std::move(call), delay, repeatRate);
}

void Component::cancelInvoke(const std::string& name) {
    detail::Runtime::get().cancelDelayedCalls(*this, &name);
}

void Component::cancelInvoke() {
    detail::Runtime::get().cancelDelayedCalls(*this, nullptr);
}

bool Component::isInvoking(const std::string& name) const {
    return detail::Runtime::get().hasDelayedCall(*this, name);
}

} // namespace engine
