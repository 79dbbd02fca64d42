/*
 * Builds sphere, box and plane meshes from vertex and index arrays computed on the spot. Each
 * builder fills positions, normals and UVs in step, so entry i of the three describes one vertex,
 * and then lists triangles as indices into them. The box and plane wind their faces through
 * `quad`, while the sphere writes its triangles itself to treat the poles apart. All three end in
 * `finish`, which moves the arrays into a new mesh and derives the tangents.
 */
#include "engine/render/MeshPrimitives.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace engine {
namespace {

// Takes the vertex arrays by value so that they can be moved into the mesh. The index format is
// chosen before the triangles are handed over: 65535 vertices have 65534 as their highest index
// and keep the default format, while 65536 vertices switch to 32-bit indices.
std::shared_ptr<Mesh> finish(const char* name, std::vector<glm::vec3> positions,
                             std::vector<glm::vec3> normals, std::vector<glm::vec2> uvs,
                             const std::vector<int>& indices) {
    auto mesh = std::make_shared<Mesh>(name);
    if (positions.size() > 65535) {
        mesh->setIndexFormat(IndexFormat::UInt32);
    }
    mesh->setVertices(std::move(positions));
    mesh->setNormals(std::move(normals));
    mesh->setUVs(0, std::move(uvs));
    mesh->setTriangles(indices);
    // Comes last because tangents are derived from the positions, normals, UVs and triangles set
    // above.
    mesh->recalculateTangents();
    return mesh;
}

/// Appends a quad a-b-c-d (counter-clockwise seen from outside) as two clockwise-front triangles.
void quad(std::vector<int>& indices, int a, int b, int c, int d) {
    // Both triangles share the diagonal a-c. With corners 0, 1, 2, 3 the indices are 0, 2, 1 and
    // 0, 3, 2, which reverses the order of the corners and so the winding.
    indices.insert(indices.end(), {a, c, b, a, d, c});
}

} // namespace

std::shared_ptr<Mesh> MeshPrimitives::sphere(float radius, int segments, int rings) {
    // Fewer than 3 segments or 2 rings would enclose no volume, so smaller, zero and negative
    // counts are raised; this also keeps the divisions below from dividing by zero.
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uvs;
    for (int ring = 0; ring <= rings; ++ring) {
        const float v = static_cast<float>(ring) / static_cast<float>(rings);
        const float theta = std::numbers::pi_v<float> * (1.0f - v); // from the bottom pole up
        // Runs to `segments` inclusive: the first and last vertex of a ring share a position but
        // have u = 0 and u = 1, so the texture doesn't run backwards across the seam. The defaults
        // give 17 rows of 33 vertices, 561 in all.
        for (int segment = 0; segment <= segments; ++segment) {
            const float u = static_cast<float>(segment) / static_cast<float>(segments);
            const float phi = 2.0f * std::numbers::pi_v<float> * u;
            const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta),
                              std::sin(theta) * std::sin(phi));
            // `n` has length 1, so it serves as the normal and, scaled, as the position.
            positions.push_back(n * radius);
            normals.push_back(n);
            uvs.emplace_back(u, v);
        }
    }
    std::vector<int> indices;
    const int row = segments + 1;
    for (int ring = 0; ring < rings; ++ring) {
        for (int segment = 0; segment < segments; ++segment) {
            // Quads at the poles collapse to one triangle: no zero-area triangles.
            const int a = ring * row + segment, b = a + 1, c = a + row + 1, d = a + row;
            // In the bottom ring a and b both lie on the pole, and in the top ring c and d do, so
            // each of those rings keeps one triangle per segment. With 32 segments and 16 rings
            // that makes 2 × 32 × 15 = 960 triangles.
            if (ring > 0) {
                indices.insert(indices.end(), {a, c, b});
            }
            if (ring < rings - 1) {
                indices.insert(indices.end(), {a, d, c});
            }
        }
    }
    return finish("Sphere", std::move(positions), std::move(normals), std::move(uvs), indices);
}

std::shared_ptr<Mesh> MeshPrimitives::box(const glm::vec3& size) {
    const glm::vec3 h = size * 0.5f;
    // Each face: its normal and two in-plane axes (u, v) with u × v = normal in our left-handed space.
    const std::array<std::array<glm::vec3, 3>, 6> faces{{
        {glm::vec3(1, 0, 0), glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)},
        {glm::vec3(-1, 0, 0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0)},
        {glm::vec3(0, 1, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, 1)},
        {glm::vec3(0, -1, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, -1)},
        {glm::vec3(0, 0, 1), glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0)},
        {glm::vec3(0, 0, -1), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)},
    }};
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uvs;
    std::vector<int> indices;
    // Every face gets four vertices of its own, 24 in all, because a corner shared between faces
    // could not hold three different normals.
    for (const auto& [n, u, v] : faces) {
        const int first = static_cast<int>(positions.size());
        for (const glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(0, 1)}) {
            // Maps the corner from 0..1 to -1..1 along u and v, then scales per axis. For size (2,
            // 4, 6), h is (1, 2, 3), and corner (0, 0) of the +x face is (1, -1, -1) × h = (1, -2,
            // -3).
            positions.push_back(h * (n + u * (corner.x * 2.0f - 1.0f) + v * (corner.y * 2.0f - 1.0f)));
            normals.push_back(n);
            uvs.push_back(corner);
        }
        quad(indices, first, first + 1, first + 2, first + 3);
    }
    return finish("Box", std::move(positions), std::move(normals), std::move(uvs), indices);
}

std::shared_ptr<Mesh> MeshPrimitives::plane(float width, float depth) {
    const float x = width * 0.5f, z = depth * 0.5f;
    // The corners run counter-clockwise seen from above, the order `quad` expects for a face
    // towards +y.
    std::vector<glm::vec3> positions{{-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}};
    std::vector<glm::vec3> normals(4, glm::vec3(0, 1, 0));
    std::vector<glm::vec2> uvs{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<int> indices;
    quad(indices, 0, 1, 2, 3);
    return finish("Plane", std::move(positions), std::move(normals), std::move(uvs), indices);
}

} // namespace engine
