#pragma once

#include "engine/core/Object.h"
#include "engine/core/Sequence.h"
#include "engine/core/SequenceRunner.h"

#include <functional>
#include <string>

namespace engine {

class Collider;
class GameObject;
class Transform;

namespace detail {
class Runtime;
}

/// Behaviour attached to a scene object. The frame loop calls the virtuals below at fixed moments
/// (all optional); a component receives `update` only while it is enabled and its object is active
/// in the hierarchy, and after its `start`.
class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    const std::string& name() const override;
    void setName(std::string name) override;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    template <class T>
    T* getComponent() const;

    /// Starts a sequence owned by this component: its first segment runs now; it stops when the
    /// component is disabled, its object deactivated, or either destroyed.
    SequenceHandle startSequence(Sequence sequence);
    void stopSequence(SequenceHandle& handle);
    void stopAllSequences();
    bool isSequenceRunning(SequenceHandle handle) const;

    /// Delayed call: runs `call` after `delay` seconds of game time (never in the current frame),
    /// then every `repeatRate` seconds when it is positive. Dies with the component.
    void invoke(const std::string& name, std::function<void()> call, float delay, float repeatRate = 0.0f);
    void cancelInvoke(const std::string& name);
    void cancelInvoke();
    bool isInvoking(const std::string& name) const;

    // Life cycle, called by the frame loop.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onParticleCollision(GameObject&) {}
    virtual void onApplicationPause(bool) {}
    virtual void onApplicationFocus(bool) {}
    virtual void onApplicationQuit() {}

protected:
    Component();

private:
    friend class GameObject;
    friend class detail::Runtime;

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false; // onEnable ran without a matching onDisable
    bool destroyPending_ = false;
    bool destroyed_ = false;
    size_t runtimeIndex_ = 0; // position in the frame loop's component list
};

} // namespace engine
