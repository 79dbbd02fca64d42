#pragma once

#include <memory>
#include <string>

namespace engine {

namespace detail {
/// Shared between an object and every `Ref` to it; cleared when the object is destroyed.
struct Liveness {
    bool alive = true;
};
} // namespace detail

/// Base of scene objects and components: a name, an instance id and a liveness token for `Ref`.
class Object {
public:
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual const std::string& name() const { return name_; }
    virtual void setName(std::string name) { name_ = std::move(name); }
    int instanceId() const { return id_; }
    const std::shared_ptr<detail::Liveness>& liveness() const { return liveness_; }

    /// Destroys a scene object (with its children) or a component at the end of the frame, or after
    /// `delay` seconds of game time.
    static void destroy(Object& object, float delay = 0.0f);
    /// Destroys at once.
    static void destroyImmediate(Object& object);

protected:
    explicit Object(std::string name = {});

private:
    std::string name_;
    int id_;
    std::shared_ptr<detail::Liveness> liveness_;
};

} // namespace engine
