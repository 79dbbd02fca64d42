/*
 * Draws a brush cursor as two flat rings modelled at radius 1, so moving or resizing it needs only
 * the object's transform. The mesh made in `awake` is refilled by `rebuild`, which therefore needs
 * `awake` to have run. `setup` remakes the rings when the falloff-to-size ratio changes, then
 * places, turns, scales and activates the object, and `hide` deactivates it again.
 */
#include "PlumoGroomingTool/authoring/SceneDisk.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/MathUtils.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <vector>

namespace PlumoGroomingTool {

SceneDisk& SceneDisk::createDisk(const std::string& diskName) {
    engine::GameObject& object = engine::GameObject::create(diskName);
    object.setActive(false);
    return object.addComponent<SceneDisk>();
}

namespace {

constexpr int kSegments = 64;
constexpr float kRingWidth = 0.035f;

/// Quads of a flat ring between `inner` and `outer` (radii) in the xz plane, appended to the lists.
void addRing(float inner, float outer, std::vector<glm::vec3>& vertices, std::vector<int>& indices) {
    // Offsets the indices to this ring's own vertices: a ring adds 65 pairs, so the second one
    // starts at 130.
    const int first = static_cast<int>(vertices.size());
    // The inclusive bound repeats the first direction at the end, so the last quad needs no
    // wrap-around index.
    for (int i = 0; i <= kSegments; ++i) {
        const float angle = glm::two_pi<float>() * static_cast<float>(i) / kSegments;
        const glm::vec3 direction(std::cos(angle), 0.0f, std::sin(angle));
        vertices.push_back(direction * inner);
        vertices.push_back(direction * outer);
    }
    for (int i = 0; i < kSegments; ++i) {
        const int a = first + 2 * i;
        // The first quad gives 0, 2, 1 and 1, 2, 3, an order whose cross product points to +y like
        // the normals set in `rebuild`.
        indices.insert(indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
    }
}

} // namespace

void SceneDisk::awake() {
    disk = std::make_shared<engine::Mesh>("BrushDisk");
    material = std::make_shared<engine::Material>(std::string(engine::Material::kUnlit));
    material->setColor({1.0f, 0.85f, 0.2f, 1.0f});
    renderParams = {};
    gameObject().addComponent<engine::MeshFilter>().setSharedMesh(disk);
    gameObject().addComponent<engine::MeshRenderer>().setSharedMaterial(material);
    rebuild(0.5f);
}

void SceneDisk::rebuild(float falloffShare) {
    std::vector<glm::vec3> vertices;
    std::vector<int> indices;
    addRing(1.0f - kRingWidth, 1.0f, vertices, indices);
    // Keeps the inner ring's radii positive and clear of the outer ring: a share of 1 becomes
    // 0.93, below the outer ring's inner edge at 0.965.
    const float inner = std::clamp(falloffShare, kRingWidth, 1.0f - 2.0f * kRingWidth);
    addRing(inner - kRingWidth * 0.5f, inner, vertices, indices);
    disk->clear();
    disk->setVertices(vertices);
    disk->setNormals(std::vector<glm::vec3>(vertices.size(), {0.0f, 1.0f, 0.0f}));
    disk->setTriangles(indices);
    disk->recalculateBounds();
}

void SceneDisk::setup(const glm::vec3& hitPoint, const glm::vec3& hitNormal, float size,
                      float falloffBrushDiscSize, float fillOpacity) {
    const float share = size > 0.0f ? falloffBrushDiscSize / size : 0.0f;
    // The zero size left by `awake` forces a rebuild on first use and guards the division. Going
    // from size 2, falloff 1 to size 4, falloff 2 keeps the share at 0.5 and the mesh as it is.
    if (renderParams.size <= 0.0f || std::abs(share - renderParams.falloffSize / renderParams.size) > 1e-4f) {
        rebuild(share);
    }
    renderParams = {size, falloffBrushDiscSize, fillOpacity};
    const glm::vec3 up =
        glm::length(hitNormal) > 1e-6f ? glm::normalize(hitNormal) : glm::vec3(0.0f, 1.0f, 0.0f);
    // Switches axis when the normal is nearly along z, where the cross product below would shrink
    // towards zero and could not be normalized.
    const glm::vec3 side = std::abs(up.z) < 0.9f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
    // The double cross product is `side` with its part along `up` removed, so `forward` lies in
    // the surface plane.
    const glm::vec3 forward = glm::normalize(glm::cross(glm::cross(up, side), up));
    // Lifts the disk by 1% of its radius so that it doesn't coincide with the surface and flicker.
    transform().setPosition(hitPoint + up * (size * 0.01f));
    transform().setRotation(engine::lookRotation(forward, up));
    transform().setLocalScale(glm::vec3(size));
    gameObject().setActive(true);
}

void SceneDisk::hide() {
    gameObject().setActive(false);
}

} // namespace PlumoGroomingTool
