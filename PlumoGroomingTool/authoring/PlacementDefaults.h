#pragma once

#include <glm/glm.hpp>
#include <vector>

namespace engine {
class Mesh;
}

namespace PlumoGroomingTool {

class GroomLayer;

/// Fur settings that suit a mesh of any size: placement spacing, strand length and width and a brush size,
/// all in the mesh's own units and derived from its surface area and bounds.
struct PlacementDefaults {
    /// Strands a placement with the default spacing gives on a mesh, about.
    static constexpr float DEFAULT_STRAND_COUNT = 8000.0f;
    /// Default strand length as a share of the mesh bounds' largest side.
    static constexpr float LENGTH_SHARE = 0.04f;
    /// Default card width as a multiple of the mean distance between strand roots.
    static constexpr float WIDTH_PER_SPACING = 2.0f;
    /// Default brush radius as a share of the mesh bounds' largest side.
    static constexpr float BRUSH_SHARE = 0.06f;

    /// The mesh's surface area (mesh units squared; triangles with indices outside the mesh are skipped).
    float area = 0.0f;
    /// The largest side of the mesh bounds (mesh units).
    float largestSide = 0.0f;
    /// Each triangle's longest edge and area: the scatter tries a number of roots per triangle that follows
    /// its longest edge, so large triangles hold fewer strands than their area would.
    std::vector<glm::vec2> triangles;

    /// The measures of `mesh`.
    static PlacementDefaults of(const engine::Mesh& mesh);

    /// The least distance between strand roots (mesh units) that gives about `strands` strands.
    float spacingFor(float strands) const;
    /// About how many strands a placement with roots at least `spacing` apart gives.
    float strandsAt(float spacing) const;
    /// The default card width (mesh units) for strands at least `spacing` apart: `WIDTH_PER_SPACING` times
    /// the mean distance between their roots.
    float widthFor(float spacing) const;
    /// The default strand length (mesh units).
    float length() const { return largestSide * LENGTH_SHARE; }
    /// The default brush radius (mesh units).
    float brushSize() const { return largestSide * BRUSH_SHARE; }

    /// The layer's authored spacing (`GroomLayer::distanceBetweenStrands`, before the placement's stretch
    /// of spacings above 0.005) that places roots `spacing` mesh units apart.
    static float authoredSpacing(float spacing);
    /// The layer's `maxHeight` that gives untouched strands (groom height 0.49) about `length` mesh units.
    static float maxHeightFor(float length);
    /// The layer's `maxWidth` that gives untouched strands cards about `width` mesh units wide.
    static float maxWidthFor(float width);

    /// Sets the layer's spacing to `spacing`, its height range to strands `length` long and its width range
    /// to cards `width` wide (all in mesh units).
    static void apply(GroomLayer& layer, float spacing, float length, float width);
};

} // namespace PlumoGroomingTool
