#pragma once

#include "engine/core/Ref.h"
#include "engine/ui/Image.h"

/// One stage icon of the grooming HUD.
struct GroomingUIStateModel {
    engine::Ref<engine::Image> uiImage;
    bool isCompleted = false;
};
