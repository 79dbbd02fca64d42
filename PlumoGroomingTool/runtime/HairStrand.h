#pragma once

#include "PlumoGroomingTool/runtime/HairStrandStruct.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <string>

namespace PlumoGroomingTool {

/// One strand, or one clump guide of a clump level: where its root sits on the source mesh and how it is
/// groomed. Construction values are those of a newly placed strand.
///
/// Strand space is the card's own: x the card's normal, y along the strand from the root, z across the
/// card. It stands in the surface frame at the root (y along the surface normal) turned by
/// `rootAndOrientationMatrix`. Lengths are in the source mesh's units.
class HairStrand {
public:
    /// xz the strand-space direction the strand curls toward, w the angle in radians between root and tip
    /// directions (see `StrandShape`).
    glm::vec4 bend{1.0f};
    /// Per-axis scale of the card in strand space: y the length (an unscaled card is 0.12 long), z the width
    /// (an unscaled card is 0.19 wide), x the thickness along the card's normal, which draws nothing of its
    /// own; a strand whose x scale is 0 or less counts as erased.
    glm::vec3 scaleMatrix{1.0f};
    /// Root placement and orientation, written by the groom kernels; all zero for a new strand.
    glm::mat4 rootAndOrientationMatrix{0.0f};
    /// Source-mesh texture coordinate at the root.
    glm::vec2 uv{0.0f};
    /// 0 or 0.5 per component: the quadrant of the 2×2 strand texture atlas.
    glm::vec2 uvOffset{0.0f};
    /// The root triangle's three source-mesh vertex indices, stored as floats.
    glm::vec3 triangles{0.0f};
    /// The root's barycentric weights in that triangle.
    glm::vec3 barycentricCoordinates{0.0f};
    /// How much wind moves this strand.
    float windContribution = 0.0f;
    /// The clump (of the layer's last clump level) this strand follows; −1 = none.
    std::int32_t clumpIndices = -1;
    /// Strength of the clump pull.
    float clumpMask = 0.0f;
    /// x the angle in radians the card turns about the strand from root to tip.
    glm::vec4 twist{0.0f};
    /// RGBA colour override.
    glm::vec4 overrideColor{0.0f};

    /// The kernel record: every field copied, the scale placed on the matrix diagonal.
    HairStrandStruct convertToStruct() const;
    /// "bend: …, scaleMatrix: …, …, windContribution: …" (the placement fields with their values).
    std::string ToString() const;

    /// Equal when every field is.
    bool operator==(const HairStrand&) const = default;
};

} // namespace PlumoGroomingTool
