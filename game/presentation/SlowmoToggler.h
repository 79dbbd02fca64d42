#pragma once

#include "engine/core/Component.h"

/// Switches the game's slow motion (bound in the scene).
class SlowmoToggler : public engine::Component {
public:
    /// The time scale becomes 0.25 with `slowmo`, else 1.
    void Slowmo(bool slowmo);
};
