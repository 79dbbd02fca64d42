#pragma once

#include "engine/core/Component.h"

/// Fits its user-interface rectangle to the screen's safe area once, at creation; later changes of the
/// safe area are not followed.
class SafeArea : public engine::Component {
public:
    void awake() override;
};
