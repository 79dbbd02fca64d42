#pragma once

#include "PlumoGroomingTool/simulation/ColliderStruct.h"
#include "engine/core/Ref.h"
#include "engine/gpu/ComputeBuffer.h"

#include <glm/glm.hpp>
#include <optional>
#include <vector>

namespace engine {
class CapsuleCollider;
class ComputeShader;
class SphereCollider;
} // namespace engine

namespace PlumoGroomingTool {

/// Packs the sphere and capsule colliders listed on a fur or curve-hair renderer into a compute buffer of
/// `ColliderStruct` records (spheres first, then capsules, each in list order) and hands it to the
/// simulation kernel. The renderer owns the buffer and the record array; these functions only fill them.
class ColliderHelper {
public:
    /// Marker in `position2` of a sphere record: the engine's left vector times 1000.
    static constexpr glm::vec3 SPHERE_COLLIDER_ID{-1000.0f, 0.0f, 0.0f};

    /// A renderer's sphere collider slots; none when the list is missing.
    using SphereColliders = std::optional<std::vector<engine::Ref<engine::SphereCollider>>>;
    /// A renderer's capsule collider slots; none when the list is missing.
    using CapsuleColliders = std::optional<std::vector<engine::Ref<engine::CapsuleCollider>>>;

    /// Releases and forgets the old buffer; when both lists are present and hold at least one slot, makes a
    /// buffer and a record array of (spheres + capsules) zero records and uploads the array.
    static void setupCollidersBuffer(engine::ComputeBuffer& colliderBuffer,
                                     std::vector<ColliderStruct>& collidersStruct,
                                     const SphereColliders& sphereColliders,
                                     const CapsuleColliders& capsuleColliders);
    /// Per frame: packs the colliders' current world shapes and binds them on `kernel` of `compute`. Changes
    /// nothing while a slot is empty or its collider destroyed; with no colliders at all, disables
    /// "HAS_COLLIDERS".
    static void setupColliderProperties(engine::ComputeBuffer& colliderBuffer,
                                        std::vector<ColliderStruct>& collidersStruct,
                                        const SphereColliders& sphereColliders,
                                        const CapsuleColliders& capsuleColliders,
                                        engine::ComputeShader& compute, int kernel);
    /// True when both lists are present and every slot holds a live collider (empty lists count).
    static bool collidersAssigned(const SphereColliders& sphereColliders,
                                  const CapsuleColliders& capsuleColliders);
    /// Spheres + capsules; 0 when the sphere list is missing.
    static int getCollidersCount(const SphereColliders& sphereColliders,
                                 const CapsuleColliders& capsuleColliders);
    /// Records 0 … count − 1: the first `count` spheres, centred on their object's position plus their local
    /// centre (neither rotated nor scaled), with the radius scaled by the x of the lossy scale.
    static void setupSphereColliders(std::vector<ColliderStruct>& collidersStruct,
                                     const SphereColliders& sphereColliders, int count);
    /// Records sphereCount + i: the world-space capsules (`Extensions::toWorldSpaceCapsule`).
    static void setupCapsuleColliders(std::vector<ColliderStruct>& collidersStruct,
                                      const CapsuleColliders& capsuleColliders, int sphereCount);
    /// Binds "ColliderBuffer" on `kernel`, sets "CollidersCount" and enables "HAS_COLLIDERS".
    static void setSphereAndCapsuleColliders(engine::ComputeShader& compute, int kernel, int collidersCount,
                                             const engine::ComputeBuffer& colliderBuffer);
};

} // namespace PlumoGroomingTool
