#pragma once

namespace content {

/// Heights and places of the grooming area that the pet, the tools and the camera share.
struct GroomingLayout {
    /// Height of the grooming chair's seat, where the pet sits.
    static constexpr float kChairHeight = 0.8f;
    /// Radius of a pet's body and the height of its centre above the chair.
    static constexpr float kPetRadius = 0.45f;
    /// Distance of the tools' path in front of the pet, toward the camera.
    static constexpr float kToolDepth = -0.55f;
};

} // namespace content
