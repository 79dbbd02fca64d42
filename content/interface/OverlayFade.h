#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"

namespace content {

/// The transition overlay's animation: each time it is shown it flashes white and fades out within
/// `seconds`, so the view under it reads clearly long before the overlay is hidden.
class OverlayFade : public engine::Component {
public:
    /// The overlay's picture, whose alpha is animated.
    engine::Ref<engine::Image> image;
    /// Alpha at the start of the flash.
    float peakAlpha = 0.6f;
    /// Length of the fade.
    float seconds = 0.4f;

    /// Whether the flash has faded out (or no picture is set).
    bool faded() const;

    void onEnable() override;
    void update() override;

private:
    float elapsed_ = 0.0f;
    void apply();
};

} // namespace content
