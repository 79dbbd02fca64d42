#pragma once

#include "PlumoGroomingTool/authoring/StrandGroomStruct.h"

#include <glm/glm.hpp>

namespace PlumoGroomingTool {

/// The groom values of one strand or clump guide, as the groom asset holds them; the same fields, in the same
/// order, as its GPU record `StrandGroomStruct`.
class StrandGroom {
public:
    /// All fields zero.
    StrandGroom() = default;
    /// The ten values in field order.
    StrandGroom(const glm::vec2& flowDirectionRoot, const glm::vec2& flowDirectionBend,
                const glm::vec2& flowDirectionOrientation, const glm::vec2& scale, float raise,
                float isErased, float windContribution, float clumpMask, const glm::vec4& twist,
                const glm::vec4& overrideColor);

    /// Flow direction at the root.
    glm::vec2 flowDirectionRoot{0.0f};
    /// Bend direction.
    glm::vec2 flowDirectionBend{0.0f};
    /// Orientation of the card around the strand.
    glm::vec2 flowDirectionOrientation{0.0f};
    /// Size factors: x the width, y the length.
    glm::vec2 scale{0.0f};
    /// How far the strand stands up from the surface.
    float raise = 0.0f;
    /// Erased amount of the strand.
    float isErased = 0.0f;
    /// How much wind moves the strand.
    float windContribution = 0.0f;
    /// How strongly clumping applies.
    float clumpMask = 0.0f;
    /// Twist values.
    glm::vec4 twist{0.0f};
    /// Override colour as RGBA.
    glm::vec4 overrideColor{0.0f};

    /// The groom of an untouched strand: flow directions and scale (0.49, 0.49), raise 1, not erased, full
    /// wind and clumping, no twist, override colour (0, 0, 0, 1).
    static StrandGroom zero();
    /// A groom with the values of `record`.
    static StrandGroom convertFromStruct(const StrandGroomStruct& record);
    /// A copy with every value except `isErased`, which is 0.
    StrandGroom Clone() const;

    /// Field-by-field equality.
    bool operator==(const StrandGroom&) const = default;
};

} // namespace PlumoGroomingTool
