#pragma once

#include <glm/glm.hpp>
#include <vector>

namespace PlumoGroomingTool {

/// Imported curves, ready to become a curve-hair asset: strands of `pointsPerStrand` points each, in the
/// object space of the model they were made for (the engine's axes), root first.
struct HairCurves {
    /// All points, strand after strand.
    std::vector<glm::vec3> points;
    /// Points per strand.
    int pointsPerStrand = 0;
    /// A texture coordinate per point, or none.
    std::vector<glm::vec2> uvs;
    /// A colour per point (red, green, blue, 0 to 1), or none: the strips then take the material's colour.
    std::vector<glm::vec3> colors;
    /// Strip width the file suggests (world units); 0 when it has none.
    float width = 0.0f;

    /// Number of strands.
    int strandsCount() const {
        return pointsPerStrand > 0 ? static_cast<int>(points.size()) / pointsPerStrand : 0;
    }
};

} // namespace PlumoGroomingTool
