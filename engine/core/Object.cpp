/*
 * Gives objects unique ids and ties their lifetime to a shared liveness token, while destruction
 * requests go to the runtime.
 */
#include "engine/core/Object.h"

#include "engine/core/Runtime.h"

namespace engine {
namespace {
int nextInstanceId = 1;
}

Object::Object(std::string name)
    : name_(std::move(name)), id_(nextInstanceId++), liveness_(std::make_shared<detail::Liveness>()) {}

Object::~Object() {
    // Runs after derived destructors, so a `Ref` still reads as present inside them.
    liveness_->alive = false;
}

void Object::destroy(Object& object, float delay) {
    detail::Runtime::get().destroy(object, delay);
}

void Object::destroyImmediate(Object& object) {
    detail::Runtime::get().destroyImmediate(object);
}

} // namespace engine
