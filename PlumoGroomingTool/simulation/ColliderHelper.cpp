/*
 * Turns collider components into flat world-space records and feeds them to a simulation kernel.
 * `setupColliderProperties` is the per-frame entry: it checks the slots, counts them, rebuilds the
 * storage when the count no longer fits, packs spheres and then capsules into the CPU array,
 * uploads it and binds the result. The class keeps no state of its own; the GPU buffer and the
 * array come from the caller, must be passed together each time, and have one record per slot.
 */
#include "PlumoGroomingTool/simulation/ColliderHelper.h"

#include "PlumoGroomingTool/runtime/Extensions.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/core/Transform.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"

#include <algorithm>

namespace PlumoGroomingTool {

namespace {

// An empty list passes, because `all_of` over no elements is true; the callers handle a count of
// zero separately.
template <class Slots>
bool allLive(const Slots& slots) {
    return std::all_of(slots.begin(), slots.end(), [](const auto& slot) { return static_cast<bool>(slot); });
}

} // namespace

void ColliderHelper::setupCollidersBuffer(engine::ComputeBuffer& colliderBuffer,
                                          std::vector<ColliderStruct>& collidersStruct,
                                          const SphereColliders& sphereColliders,
                                          const CapsuleColliders& capsuleColliders) {
    // The old storage goes before the lists are examined, so each early return below leaves the
    // caller with an empty buffer and an empty array rather than outdated records.
    colliderBuffer.release();
    colliderBuffer = {};
    collidersStruct.clear();
    if (!sphereColliders || !capsuleColliders) {
        return;
    }
    const std::size_t count = sphereColliders->size() + capsuleColliders->size();
    if (count == 0) {
        return;
    }
    colliderBuffer = engine::ComputeBuffer(count, ColliderStruct::Size());
    collidersStruct.assign(count, ColliderStruct{});
    // Uploading the zero records gives the GPU buffer defined contents even before the first
    // packing.
    colliderBuffer.setData(collidersStruct);
}

void ColliderHelper::setupColliderProperties(engine::ComputeBuffer& colliderBuffer,
                                             std::vector<ColliderStruct>& collidersStruct,
                                             const SphereColliders& sphereColliders,
                                             const CapsuleColliders& capsuleColliders,
                                             engine::ComputeShader& compute, int kernel) {
    // Past this check both lists can be dereferenced. A frame that stops here keeps the keyword
    // and the bindings of the last successful frame.
    if (!collidersAssigned(sphereColliders, capsuleColliders)) {
        return;
    }
    const int count = getCollidersCount(sphereColliders, capsuleColliders);
    // Two present but empty lists get this far. The keyword has to be switched off here, or the
    // kernel would go on using colliders bound earlier.
    if (count == 0) {
        compute.disableKeyword(ShaderID::HAS_COLLIDERS);
        return;
    }
    // Only a changed total reallocates. Going from 2 spheres and 1 capsule to 1 sphere and 2
    // capsules keeps the 3 records, which is enough because the packing below rewrites each of
    // them.
    if (!colliderBuffer.isValid() || colliderBuffer.count() != static_cast<std::size_t>(count)) {
        setupCollidersBuffer(colliderBuffer, collidersStruct, sphereColliders, capsuleColliders);
    }
    const int spheres = static_cast<int>(sphereColliders->size());
    // The sphere count is also the index of the first capsule: with 2 spheres and 3 capsules, the
    // spheres fill records 0 and 1 and the capsules 2 to 4.
    setupSphereColliders(collidersStruct, sphereColliders, spheres);
    setupCapsuleColliders(collidersStruct, capsuleColliders, spheres);
    // The packing functions write only the CPU array, so the upload has to follow both of them.
    colliderBuffer.setData(collidersStruct);
    setSphereAndCapsuleColliders(compute, kernel, count, colliderBuffer);
}

bool ColliderHelper::collidersAssigned(const SphereColliders& sphereColliders,
                                       const CapsuleColliders& capsuleColliders) {
    return sphereColliders && capsuleColliders && allLive(*sphereColliders) && allLive(*capsuleColliders);
}

int ColliderHelper::getCollidersCount(const SphereColliders& sphereColliders,
                                      const CapsuleColliders& capsuleColliders) {
    if (!sphereColliders) {
        return 0;
    }
    return static_cast<int>(sphereColliders->size() + (capsuleColliders ? capsuleColliders->size() : 0));
}

void ColliderHelper::setupSphereColliders(std::vector<ColliderStruct>& collidersStruct,
                                          const SphereColliders& sphereColliders, int count) {
    if (!sphereColliders) {
        return;
    }
    // A negative count becomes 0 before the cast, which would otherwise wrap to a huge value.
    // Count 5 with 3 slots and 4 records gives 3.
    const std::size_t n = std::min(
        {static_cast<std::size_t>(std::max(count, 0)), sphereColliders->size(), collidersStruct.size()});
    for (std::size_t i = 0; i < n; ++i) {
        // An empty slot keeps its index and its record stays as it was, so the spheres after it do
        // not move up.
        if (const engine::SphereCollider* sphere = (*sphereColliders)[i].get()) {
            const engine::Transform& transform = sphere->transform();
            // An object at (1, 2, 3) with centre (0, 1, 0), radius 0.5 and x scale 2 gives
            // position (1, 3, 3) and radius 1.
            collidersStruct[i] = {transform.position() + sphere->center(), SPHERE_COLLIDER_ID,
                                  sphere->radius() * transform.lossyScale().x};
        }
    }
}

void ColliderHelper::setupCapsuleColliders(std::vector<ColliderStruct>& collidersStruct,
                                           const CapsuleColliders& capsuleColliders, int sphereCount) {
    // A negative offset is refused here because the cast below would turn it into a huge index.
    if (!capsuleColliders || sphereCount < 0) {
        return;
    }
    for (std::size_t i = 0; i < capsuleColliders->size(); ++i) {
        const std::size_t record = static_cast<std::size_t>(sphereCount) + i;
        const engine::CapsuleCollider* capsule = (*capsuleColliders)[i].get();
        if (capsule == nullptr || record >= collidersStruct.size()) {
            continue;
        }
        const Extensions::WorldSpaceCapsule world =
            Extensions::toWorldSpaceCapsule(capsule->transform(), capsule->center(), capsule->radius(),
                                            capsule->height(), capsule->direction());
        collidersStruct[record] = {world.point0, world.point1, world.radius};
    }
}

void ColliderHelper::setSphereAndCapsuleColliders(engine::ComputeShader& compute, int kernel,
                                                  int collidersCount,
                                                  const engine::ComputeBuffer& colliderBuffer) {
    compute.setBuffer(kernel, ShaderID::COLLIDER_BUFFER, colliderBuffer);
    compute.setInt(ShaderID::COLLIDERS_COUNT, collidersCount);
    compute.enableKeyword(ShaderID::HAS_COLLIDERS);
}

} // namespace PlumoGroomingTool
