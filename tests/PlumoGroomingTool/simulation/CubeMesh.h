#pragma once

#include "engine/core/GameObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

namespace plumo::test {

/// A closed unit cube centred on the origin: 8 corners, 12 triangles, with every attribute the baker reads.
inline std::shared_ptr<engine::Mesh> unitCube() {
    auto mesh = std::make_shared<engine::Mesh>("cube");
    std::vector<glm::vec3> corners;
    for (int i = 0; i < 8; ++i) {
        corners.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    }
    mesh->setVertices(corners);
    std::vector<glm::vec3> normals;
    for (const glm::vec3& corner : corners) {
        normals.push_back(glm::normalize(corner));
    }
    mesh->setNormals(normals);
    mesh->setTangents(std::vector<glm::vec4>(8, {1, 0, 0, 1}));
    mesh->setUVs(0, std::vector<glm::vec2>(8, glm::vec2(0.0f)));
    mesh->setIndexFormat(engine::IndexFormat::UInt32);
    const std::vector<int> indices{0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                   2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    mesh->setTriangles(indices);
    return mesh;
}

/// A scene object drawing the unit cube.
inline engine::GameObject& cubeObject(const std::string& name = "cube") {
    engine::GameObject& object = engine::GameObject::create(name);
    object.addComponent<engine::MeshFilter>().setSharedMesh(unitCube());
    object.addComponent<engine::MeshRenderer>();
    return object;
}

/// Signed distance from `p` to the box of half size `half` centred on the origin (negative inside).
inline float boxDistance(const glm::vec3& p, const glm::vec3& half) {
    const glm::vec3 q = glm::abs(p) - half;
    return glm::length(glm::max(q, glm::vec3(0.0f))) + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0f);
}

} // namespace plumo::test
