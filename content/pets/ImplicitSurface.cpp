/*
 * Turns a signed distance function into triangles in two passes over one grid. The first samples
 * the function at the grid points and gives each cell with corners on both sides of zero a vertex,
 * whose index is kept per cell. The second walks the edges between neighbouring points and, where
 * the sign changes, joins the vertices of the four surrounding cells. It needs the first pass to
 * be complete, because a quad reaches into cells on either side of its edge.
 */
#include "content/pets/ImplicitSurface.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace content {
namespace {

// Central differences with step h; the division by 2h is left out because the result is
// normalised. Where the differences cancel, as at the centre of a sphere, straight up is returned
// so that no NaN gets into positions or normals.
glm::vec3 gradientOf(const ImplicitSurface::Distance& distance, const glm::vec3& p, float h) {
    const glm::vec3 g(distance(p + glm::vec3(h, 0, 0)) - distance(p - glm::vec3(h, 0, 0)),
                      distance(p + glm::vec3(0, h, 0)) - distance(p - glm::vec3(0, h, 0)),
                      distance(p + glm::vec3(0, 0, h)) - distance(p - glm::vec3(0, 0, h)));
    const float length = glm::length(g);
    return length > 1e-12f ? g / length : glm::vec3(0.0f, 1.0f, 0.0f);
}

} // namespace

ImplicitSurface ImplicitSurface::polygonise(const Distance& distance, glm::vec3 lower, glm::vec3 upper,
                                            float cell) {
    // Rounding up lets the grid run past the upper corner rather than stop short of it: an extent
    // of 0.05 with cells of 0.02 gives 3 cells and 4 points along that axis.
    const glm::ivec3 cells = glm::max(glm::ivec3(glm::ceil((upper - lower) / cell)), glm::ivec3(1));
    const glm::ivec3 points = cells + 1;
    const auto pointIndex = [&](int x, int y, int z) {
        return static_cast<std::size_t>((z * points.y + y) * points.x + x);
    };
    const auto cellIndex = [&](int x, int y, int z) {
        return static_cast<std::size_t>((z * cells.y + y) * cells.x + x);
    };
    const auto pointAt = [&](int x, int y, int z) { return lower + glm::vec3(x, y, z) * cell; };

    std::vector<float> field(static_cast<std::size_t>(points.x) * points.y * points.z);
    for (int z = 0; z < points.z; ++z) {
        for (int y = 0; y < points.y; ++y) {
            for (int x = 0; x < points.x; ++x) {
                field[pointIndex(x, y, z)] = distance(pointAt(x, y, z));
            }
        }
    }

    ImplicitSurface surface;
    std::vector<int> vertexOfCell(static_cast<std::size_t>(cells.x) * cells.y * cells.z, -1);
    // Corner numbers hold x in bit 0, y in bit 1 and z in bit 2, so corner 5 is (1, 0, 1). The
    // pairs are four edges along x, then four along y, then four along z.
    static constexpr std::array<std::array<int, 2>, 12> kEdges{
        {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}}};
    for (int z = 0; z < cells.z; ++z) {
        for (int y = 0; y < cells.y; ++y) {
            for (int x = 0; x < cells.x; ++x) {
                std::array<float, 8> corner{};
                std::array<glm::vec3, 8> position{};
                int inside = 0;
                for (int c = 0; c < 8; ++c) {
                    const int cx = x + (c & 1), cy = y + ((c >> 1) & 1), cz = z + ((c >> 2) & 1);
                    corner[static_cast<std::size_t>(c)] = field[pointIndex(cx, cy, cz)];
                    position[static_cast<std::size_t>(c)] = pointAt(cx, cy, cz);
                    inside += corner[static_cast<std::size_t>(c)] < 0.0f ? 1 : 0;
                }
                // Past this test both signs are present, so at least one edge is crossed and the
                // division by crossings below can't be by zero.
                if (inside == 0 || inside == 8) {
                    continue;
                }
                glm::vec3 sum(0.0f);
                int crossings = 0;
                for (const auto& edge : kEdges) {
                    const float a = corner[static_cast<std::size_t>(edge[0])];
                    const float b = corner[static_cast<std::size_t>(edge[1])];
                    if ((a < 0.0f) != (b < 0.0f)) {
                        // Linear zero crossing: a = -0.01 and b = 0.03 give t = 0.25. The signs
                        // differ, so a - b isn't zero.
                        const float t = a / (a - b);
                        sum += glm::mix(position[static_cast<std::size_t>(edge[0])],
                                        position[static_cast<std::size_t>(edge[1])], t);
                        ++crossings;
                    }
                }
                glm::vec3 p = sum / static_cast<float>(crossings);
                // Two steps along the gradient put the vertex on the surface; it stays near its cell.
                for (int step = 0; step < 2; ++step) {
                    p -= gradientOf(distance, p, cell * 0.25f) * distance(p);
                }
                // Holds the vertex within half a cell of its own cell, so that a poor distance
                // estimate can't throw it across the mesh. The normal is then taken at the final
                // place.
                p = glm::clamp(p, position[0] - cell * 0.5f, position[7] + cell * 0.5f);
                vertexOfCell[cellIndex(x, y, z)] = static_cast<int>(surface.positions.size());
                surface.positions.push_back(p);
                surface.normals.push_back(gradientOf(distance, p, cell * 0.25f));
            }
        }
    }

    // One quad per crossed grid edge, joining the four cells around it.
    // Each triangle is turned so that its normal (by the engine's winding) points along the gradient.
    const auto emitQuad = [&](const std::array<int, 4>& quad) {
        // A cell outside the grid or without a vertex drops the quad, so a surface that reaches
        // the box border is left open there. Callers need to leave room around the shape.
        for (int v : quad) {
            if (v < 0) {
                return;
            }
        }
        const auto add = [&](int a, int b, int c) {
            const auto at = [&](int v) { return static_cast<std::size_t>(v); };
            const glm::vec3 n = glm::cross(surface.positions[at(b)] - surface.positions[at(a)],
                                           surface.positions[at(c)] - surface.positions[at(a)]);
            if (glm::length(n) <= 1e-12f) {
                return;
            }
            const glm::vec3 outward =
                surface.normals[at(a)] + surface.normals[at(b)] + surface.normals[at(c)];
            if (glm::dot(n, outward) >= 0.0f) {
                surface.indices.insert(surface.indices.end(), {a, b, c});
            } else {
                surface.indices.insert(surface.indices.end(), {a, c, b});
            }
        };
        add(quad[0], quad[1], quad[2]);
        add(quad[0], quad[2], quad[3]);
    };
    const auto cellVertex = [&](int x, int y, int z) {
        if (x < 0 || y < 0 || z < 0 || x >= cells.x || y >= cells.y || z >= cells.z) {
            return -1;
        }
        return vertexOfCell[cellIndex(x, y, z)];
    };
    for (int z = 0; z < points.z; ++z) {
        for (int y = 0; y < points.y; ++y) {
            for (int x = 0; x < points.x; ++x) {
                const bool in = field[pointIndex(x, y, z)] < 0.0f;
                // An edge along x is shared by the cells at y - 1 and y and at z - 1 and z. They
                // are listed in a circle around the edge so that the quad doesn't cross itself;
                // the y and z edges below follow the same rule.
                if (x + 1 < points.x && in != (field[pointIndex(x + 1, y, z)] < 0.0f)) {
                    emitQuad({cellVertex(x, y - 1, z - 1), cellVertex(x, y, z - 1), cellVertex(x, y, z),
                              cellVertex(x, y - 1, z)});
                }
                if (y + 1 < points.y && in != (field[pointIndex(x, y + 1, z)] < 0.0f)) {
                    emitQuad({cellVertex(x - 1, y, z - 1), cellVertex(x - 1, y, z), cellVertex(x, y, z),
                              cellVertex(x, y, z - 1)});
                }
                if (z + 1 < points.z && in != (field[pointIndex(x, y, z + 1)] < 0.0f)) {
                    emitQuad({cellVertex(x - 1, y - 1, z), cellVertex(x, y - 1, z), cellVertex(x, y, z),
                              cellVertex(x - 1, y, z)});
                }
            }
        }
    }
    return surface;
}

} // namespace content
