/*
 * Copies triangles from a mesh or from plain arrays into an immutable data object that the physics
 * world can share. Both entry points, setSharedMesh and setTriangles, end in assign, which checks
 * the input and swaps in a new object; worldShape then passes that object on by pointer.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

#include <algorithm>

namespace engine {

glm::vec2 MeshColliderData::textureCoord(int triangle, const glm::vec3& weights) const {
    if (uv0.empty() || triangle < 0 || triangle >= triangleCount()) {
        return glm::vec2(0.0f);
    }
    // Triangle 2 uses indices 6, 7 and 8. The weights belong to these three corners in order.
    const std::uint32_t* corner = &indices[3 * static_cast<size_t>(triangle)];
    return uv0[corner[0]] * weights.x + uv0[corner[1]] * weights.y + uv0[corner[2]] * weights.z;
}

// Starts with an empty data object, so `data_` is never null and triangleCount needs no check.
MeshCollider::MeshCollider() : data_(std::make_shared<MeshColliderData>()) {}

void MeshCollider::awake() {
    if (const MeshFilter* filter = getComponent<MeshFilter>();
        filter && filter->sharedMesh() && !sharedMesh_) {
        setSharedMesh(filter->sharedMesh());
    }
}

void MeshCollider::setSharedMesh(std::shared_ptr<Mesh> mesh) {
    sharedMesh_ = std::move(mesh);
    if (!sharedMesh_) {
        assign({}, {}, {});
        return;
    }
    const std::vector<int> triangles = sharedMesh_->triangles();
    // The conversion to unsigned turns a negative index into a huge one (-1 becomes 4294967295),
    // which the range check in assign then catches.
    assign(sharedMesh_->vertices(), std::vector<std::uint32_t>(triangles.begin(), triangles.end()),
           sharedMesh_->uv(0));
}

void MeshCollider::setTriangles(std::vector<glm::vec3> positions, std::vector<std::uint32_t> indices,
                                std::vector<glm::vec2> uv0) {
    sharedMesh_.reset();
    assign(std::move(positions), std::move(indices), std::move(uv0));
}

void MeshCollider::assign(std::vector<glm::vec3> positions, std::vector<std::uint32_t> indices,
                          std::vector<glm::vec2> uv0) {
    // A new object is filled instead of the current one, because shapes already handed out still
    // share the old data and tell a change by the pointer.
    auto data = std::make_shared<MeshColliderData>();
    if (indices.size() % 3 != 0) {
        Log::warning(
            fmt::format("MeshCollider '{}': {} indices are not whole triangles; the last {} are dropped.",
                        name(), indices.size(), indices.size() % 3));
        // Seven indices leave a remainder of 1 and are cut to six, that is two triangles.
        indices.resize(indices.size() - indices.size() % 3);
    }
    const auto outOfRange =
        std::find_if(indices.begin(), indices.end(), [&](std::uint32_t i) { return i >= positions.size(); });
    if (outOfRange != indices.end()) {
        Log::error(fmt::format("MeshCollider '{}': index {} is outside the {} positions; the mesh is empty.",
                               name(), *outOfRange, positions.size()));
        data_ = std::move(data);
        return;
    }
    if (!uv0.empty() && uv0.size() != positions.size()) {
        Log::warning(fmt::format("MeshCollider '{}': {} texture coordinates for {} positions are dropped.",
                                 name(), uv0.size(), positions.size()));
        uv0.clear();
    }
    if (!positions.empty()) {
        // The bounds start at the first position; starting from default bounds could take in a
        // point that is not part of the mesh.
        data->bounds = Bounds(positions.front(), glm::vec3(0.0f));
        for (const glm::vec3& p : positions) {
            data->bounds.encapsulate(p);
        }
    }
    data->positions = std::move(positions);
    data->indices = std::move(indices);
    data->uv0 = std::move(uv0);
    data_ = std::move(data);
}

ColliderShape MeshCollider::worldShape() const {
    const Transform& t = transform();
    ColliderShape shape;
    shape.position = t.position();
    shape.rotation = t.rotation();
    // Without triangles the kind stays None, so a Mesh shape implies at least one triangle and one
    // position.
    if (data_->triangleCount() > 0) {
        shape.kind = ColliderShape::Kind::Mesh;
        shape.scale = t.lossyScale();
        shape.mesh = data_;
    }
    return shape;
}

} // namespace engine
