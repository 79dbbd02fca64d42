/*
 * Destroys the target collider first and itself last, as `destroyTarget` is a member of this
 * component.
 */
#include "PlumoGroomingTool/simulation/DestroyObject.h"

#include "PlumoGroomingTool/simulation/SDFCollider.h"

namespace PlumoGroomingTool {

void DestroyObject::start() {
    if (destroyTarget) {
        engine::Object::destroyImmediate(*destroyTarget);
    }
    engine::Object::destroyImmediate(*this);
}

} // namespace PlumoGroomingTool
