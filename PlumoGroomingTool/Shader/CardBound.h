#pragma once

#include <algorithm>
#include <cstddef>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <limits>
#include <type_traits>

namespace PlumoGroomingTool {

/// A sphere around every vertex of one strand card (16 bytes), written by the kernels that write the card's
/// positions and read by the culling kernels, which decide a card's visibility once instead of per triangle.
/// A card's bound sits at `slotOf` its first fur vertex in "cardBounds"; a radius of +infinity bounds nothing
/// (the card is always tested as visible).
struct CardBound {
    /// Centre, in world space.
    glm::vec3 centre{0.0f};
    /// Radius; +infinity until a writer has bounded the card.
    float radius = std::numeric_limits<float>::infinity();

    /// Slot of the card whose first fur vertex is `firstVertex`. A card has at least three vertices, so no
    /// two cards share a slot.
    static constexpr std::size_t slotOf(std::size_t firstVertex) { return firstVertex / 3; }
    /// Slots a fur mesh of `vertices` vertices needs.
    static constexpr std::size_t slotsFor(std::size_t vertices) { return vertices / 3 + 1; }
};

static_assert(sizeof(CardBound) == 16);
static_assert(std::is_standard_layout_v<CardBound> && std::is_trivially_copyable_v<CardBound>);

/// Gathers a card's vertex positions as they are written and gives the sphere around their box.
class CardBoundBuilder {
public:
    /// Takes in one vertex position of the card.
    void add(const glm::vec3& position) {
        low_ = glm::min(low_, position);
        high_ = glm::max(high_, position);
    }
    /// The sphere through the box's corners, a little larger so that rounding in the culling test never
    /// drops a vertex on its border; unbounded when no vertex was added.
    CardBound bound() const {
        if (!(low_.x <= high_.x)) {
            return {};
        }
        const glm::vec3 centre = (low_ + high_) * 0.5f;
        const float radius = glm::length(high_ - low_) * 0.5f;
        return {centre, radius * (1.0f + 1e-5f) + 1e-6f * (glm::length(centre) + 1.0f)};
    }

private:
    glm::vec3 low_{std::numeric_limits<float>::infinity()};
    glm::vec3 high_{-std::numeric_limits<float>::infinity()};
};

} // namespace PlumoGroomingTool
