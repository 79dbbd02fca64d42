#pragma once

#include <cstddef>
#include <glm/glm.hpp>
#include <type_traits>

namespace PlumoGroomingTool {

class StrandGroom;

/// The GPU record of one strand's groom values: 80 bytes, little-endian, no gaps; the stride of every groom
/// buffer. Direction and scale pairs are stored around 0.49 ("no change"), see `StrandGroom::zero()`.
struct StrandGroomStruct {
    /// Flow direction at the root.
    glm::vec2 flowDirectionRoot;
    /// Bend direction.
    glm::vec2 flowDirectionBend;
    /// Orientation of the card around the strand.
    glm::vec2 flowDirectionOrientation;
    /// Size factors: x the width, y the length.
    glm::vec2 scale;
    /// How far the strand stands up from the surface.
    float raise;
    /// Erased amount of the strand (0.5 or more hides it).
    float isErased;
    /// How much wind moves the strand.
    float windContribution;
    /// How strongly clumping applies.
    float clumpMask;
    /// Twist values: x the amount, y the spread, z 1 when the clump twist is selected.
    glm::vec4 twist;
    /// Override colour (r, g, b, a); a is how much of it replaces the fur colour.
    glm::vec4 overrideColor;

    /// The record stride.
    static constexpr int size() { return 80; }
    /// The record of `groom`, colour components in the order r, g, b, a.
    static StrandGroomStruct convertToStruct(const StrandGroom& groom);
};

static_assert(sizeof(StrandGroomStruct) == StrandGroomStruct::size());
static_assert(std::is_standard_layout_v<StrandGroomStruct> &&
              std::is_trivially_copyable_v<StrandGroomStruct>);
static_assert(offsetof(StrandGroomStruct, flowDirectionRoot) == 0);
static_assert(offsetof(StrandGroomStruct, flowDirectionBend) == 8);
static_assert(offsetof(StrandGroomStruct, flowDirectionOrientation) == 16);
static_assert(offsetof(StrandGroomStruct, scale) == 24);
static_assert(offsetof(StrandGroomStruct, raise) == 32);
static_assert(offsetof(StrandGroomStruct, isErased) == 36);
static_assert(offsetof(StrandGroomStruct, windContribution) == 40);
static_assert(offsetof(StrandGroomStruct, clumpMask) == 44);
static_assert(offsetof(StrandGroomStruct, twist) == 48);
static_assert(offsetof(StrandGroomStruct, overrideColor) == 64);

} // namespace PlumoGroomingTool
