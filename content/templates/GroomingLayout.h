#pragma once

namespace content {

/// Heights and places of the grooming area that the pet, the tools and the camera share.
struct GroomingLayout {
    /// Height of the grooming chair's seat, where the pet sits.
    static constexpr float kChairHeight = 0.8f;
    /// Radius of a pet's body and the height of its centre above the chair.
    static constexpr float kPetRadius = 0.45f;
    /// Radius of the tools' path around the pet's vertical axis, and how far it turns to each side of the
    /// front (radians).
    static constexpr float kToolRadius = 0.85f;
    static constexpr float kToolHalfAngle = 0.6f;
    /// Lowest and highest height of the tools' path: from the pet's middle to above its head.
    static constexpr float kToolLow = kChairHeight + 0.25f;
    static constexpr float kToolHigh = kChairHeight + 1.0f;
    /// Height of the hose's shower head where each washing step starts it (the paths' parameters 0.5 and
    /// 0.2).
    static constexpr float kToolStartHeight = kToolLow + 0.2f * (kToolHigh - kToolLow);
};

} // namespace content
