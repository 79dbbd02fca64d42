#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <vector>

namespace content {

/// A triangle mesh of the zero set of a signed distance function (negative inside), polygonised on a
/// regular grid by surface nets: one vertex per grid cell the surface crosses, placed at the mean of its
/// edge crossings and then pulled onto the surface, and one quad (two triangles) per grid edge the surface
/// crosses. Triangles wind clockwise seen from outside, like every mesh of the engine.
class ImplicitSurface {
public:
    using Distance = std::function<float(const glm::vec3&)>;

    std::vector<glm::vec3> positions;
    /// Outward unit normals (the distance gradient).
    std::vector<glm::vec3> normals;
    std::vector<int> indices;

    /// Polygonises `distance` inside the box `lower`..`upper` with cubic cells of side `cell`.
    static ImplicitSurface polygonise(const Distance& distance, glm::vec3 lower, glm::vec3 upper, float cell);
};

} // namespace content
