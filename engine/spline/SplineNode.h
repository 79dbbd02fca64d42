#pragma once

#include <glm/vec3.hpp>

namespace engine {

/// One node of a `SplineCurve`, in the curve's local space.
struct SplineNode {
    glm::vec3 position{0.0f};
    /// Position of the node's outgoing Bézier handle; the incoming handle mirrors it through `position`.
    glm::vec3 direction{0.0f};
    /// Up vector of the curve's frame at this node.
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    /// Turn of the frame about the tangent, in degrees; positive turns the up vector toward the left.
    float roll = 0.0f;
};

} // namespace engine
