#pragma once

namespace engine {
class Text;
}

namespace content {

/// Heights and places of the grooming area that the pet, the tools and the camera share.
struct GroomingLayout {
    /// World position of the grooming chair, where the pet sits.
    static constexpr float kChairHeight = 0.8f;
    /// Radius of a pet's body and the height of its centre above the chair.
    static constexpr float kPetRadius = 0.45f;
    /// Distance of the tools' path in front of the pet, toward the camera.
    static constexpr float kToolDepth = -0.4f;
};

/// The pooled effects and the money decks a customer pays with.
void addEffects();
/// The pet templates: two pets without fur, washed and dried; the first one is painted too.
void addPets();
/// The levels manager: the shop (counter, walk path, door), the level templates with their grooming
/// area, the request templates and the customer figures; `dayLabel` shows the day.
void addLevels(engine::Text& dayLabel);

} // namespace content
