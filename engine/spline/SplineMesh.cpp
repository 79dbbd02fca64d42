/*
 * Sweeps a ring of vertices along the spline and joins neighbouring rings with triangles. Enabling
 * looks up the spline, subscribes to its changes and builds once; each later change refills the
 * same `Mesh` object, so the filter needs it only once. Changing `radius`, `sides` or
 * `ringsPerSegment` takes effect at the next `rebuild`.
 */
#include "engine/spline/SplineMesh.h"

#include "engine/core/GameObject.h"
#include "engine/render/MeshFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace engine {

void SplineMesh::onEnable() {
    spline_ = getComponent<Spline>();
    if (auto* filter = getComponent<MeshFilter>()) {
        filter->setSharedMesh(mesh_);
    }
    if (spline_) {
        // The callback holds `this`, so `onDisable` has to remove it.
        listener_ = spline_->addChangedListener([this] { rebuild(); });
    }
    // Also picks up node changes made while the component was disabled, and clears the mesh when
    // there is no spline.
    rebuild();
}

void SplineMesh::onDisable() {
    if (spline_ && listener_ >= 0) {
        spline_->removeChangedListener(listener_);
    }
    listener_ = -1;
}

void SplineMesh::rebuild() {
    if (!spline_ || spline_->nodeCount() < 2) {
        mesh_->clear();
        return;
    }
    const int around = std::max(3, sides);
    // Neighbouring segments share the ring at their node: 3 nodes with 8 rings per segment give 2
    // * 8 + 1 = 17.
    const int rings = (spline_->nodeCount() - 1) * std::max(1, ringsPerSegment) + 1;
    const float last = static_cast<float>(spline_->nodeCount() - 1);
    const float length = std::max(spline_->length(), 1e-6f);
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    positions.reserve(static_cast<std::size_t>(rings * (around + 1)));
    for (int r = 0; r < rings; ++r) {
        const float t = last * static_cast<float>(r) / static_cast<float>(rings - 1);
        const SplineSample s = spline_->sampleLocal(t);
        const float along = spline_->curve().length() > 0.0f ? t / last : 0.0f;
        // The first vertex is repeated at the end of the ring because the seam needs both u = 0
        // and u = 1. Ten sides therefore take 11 vertices.
        for (int k = 0; k <= around; ++k) {
            const float angle =
                2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(around);
            // The circle lies in the frame's xy plane, square to the tangent, so this unit vector
            // is also the normal.
            const glm::vec3 out = s.rotation * glm::vec3(std::cos(angle), std::sin(angle), 0.0f);
            positions.push_back(s.position + out * radius);
            normals.push_back(out);
            uvs.push_back({static_cast<float>(k) / static_cast<float>(around), along * length});
        }
    }
    std::vector<int> triangles;
    triangles.reserve(static_cast<std::size_t>((rings - 1) * around * 6));
    for (int r = 0; r + 1 < rings; ++r) {
        for (int k = 0; k < around; ++k) {
            // `b` is the vertex at the same place on the next ring: with 10 sides, r = 1 and k = 0
            // give 11 and 22.
            const int a = r * (around + 1) + k;
            const int b = a + around + 1;
            // Clockwise seen from outside the tube.
            triangles.insert(triangles.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    }
    mesh_->clear();
    mesh_->setVertices(std::move(positions));
    mesh_->setNormals(std::move(normals));
    mesh_->setUVs(0, std::move(uvs));
    mesh_->setTriangles(triangles);
}

} // namespace engine
