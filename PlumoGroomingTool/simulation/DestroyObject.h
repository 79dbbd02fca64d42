#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace PlumoGroomingTool {

class SDFCollider;

/// Removes an `SDFCollider` and then itself, both at once, in its first frame.
class DestroyObject : public engine::Component {
public:
    /// The collider to remove.
    engine::Ref<SDFCollider> destroyTarget;

    /// Destroys `destroyTarget` (when it still exists), then this component, both at once.
    void start() override;
};

} // namespace PlumoGroomingTool
