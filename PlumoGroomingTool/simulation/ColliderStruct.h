#pragma once

#include <cstddef>
#include <glm/glm.hpp>
#include <type_traits>

namespace PlumoGroomingTool {

/// One sphere or capsule collider in world space: 28 bytes, little-endian, no gaps; the stride of the
/// collider buffer "ColliderBuffer". A sphere has `ColliderHelper::SPHERE_COLLIDER_ID` in `position2`.
struct ColliderStruct {
    /// Sphere: the centre. Capsule: the centre of its first end sphere.
    glm::vec3 position{0.0f};
    /// Sphere: the marker (−1000, 0, 0). Capsule: the centre of its second end sphere.
    glm::vec3 position2{0.0f};
    /// World radius.
    float radius = 0.0f;

    /// The record size in bytes.
    static constexpr int Size() { return 28; }
};

static_assert(sizeof(ColliderStruct) == ColliderStruct::Size());
static_assert(std::is_standard_layout_v<ColliderStruct> && std::is_trivially_copyable_v<ColliderStruct>);
static_assert(offsetof(ColliderStruct, position) == 0);
static_assert(offsetof(ColliderStruct, position2) == 12);
static_assert(offsetof(ColliderStruct, radius) == 24);

} // namespace PlumoGroomingTool
