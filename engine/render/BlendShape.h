#pragma once

#include <glm/glm.hpp>
#include <span>
#include <string>
#include <vector>

namespace engine {

/// A named mesh deformation (a face expression, say) as one or more frames of per-vertex offsets.
struct BlendShape {
    /// Offsets at one weight; the normal and tangent lists may be empty (no change).
    struct Frame {
        float weight = 100.0f; ///< the shape weight at which these offsets apply in full
        std::vector<glm::vec3> deltaVertices;
        std::vector<glm::vec3> deltaNormals;
        std::vector<glm::vec3> deltaTangents;
    };

    std::string name;
    std::vector<Frame> frames; ///< in increasing weight, all above 0

    /// Adds the offsets of this shape at `weight` (100 = the usual full shape) to the vertex data; spans
    /// that are empty are skipped, tangents change only in xyz. Between two frames the offsets blend
    /// linearly; below the first frame they scale from zero; beyond the last they extrapolate linearly.
    void apply(float weight, std::span<glm::vec3> positions, std::span<glm::vec3> normals,
               std::span<glm::vec4> tangents) const;
};

} // namespace engine
