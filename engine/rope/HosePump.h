#pragma once

#include "engine/core/Component.h"

namespace engine {

/// Water flow along a hose: while its update switch is on, the flow offset advances by `speed` units per
/// second of game time, for the hose's drawing to scroll its water pattern by. The grooming hose turns the
/// switch on while it sprays.
class HosePump : public Component {
public:
    /// Flow speed in hose-length units per second.
    float speed = 1.0f;

    bool updateEnabled() const { return updateEnabled_; }
    /// Switches the flow on or off; the offset keeps its value while off.
    void setUpdate(bool enabled) { updateEnabled_ = enabled; }
    /// Distance the water has moved, in [0, 1): it wraps at one hose length.
    float flowOffset() const { return flowOffset_; }

    void update() override;

private:
    bool updateEnabled_ = false;
    float flowOffset_ = 0.0f;
};

} // namespace engine
