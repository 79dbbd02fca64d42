#pragma once

#include "engine/core/Object.h"

#include <type_traits>

namespace engine {

/// A weak handle to a scene object or component. It reads as absent (`!ref`) once its target is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr_(target), liveness_(target ? target->liveness() : nullptr) {}
    Ref(T& target) : ptr_(&target), liveness_(target.liveness()) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.get()) {}

    /// The target, or null once it is destroyed.
    T* get() const { return liveness_ && liveness_->alive ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    void reset() { *this = Ref(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<detail::Liveness> liveness_;
};

} // namespace engine
