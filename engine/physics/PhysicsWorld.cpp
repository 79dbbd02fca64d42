/*
 * Mirrors the enabled colliders, rigidbodies and joints into a Bullet world, steps it and answers
 * ray queries. Each collider has a collision object of its own for scenery, trigger tests and
 * rays, while a body collides through a separate compound of its colliders' shapes. Registering a
 * component builds no shape or constraint yet; each step compares components with what was last
 * built: colliders, then bodies, then joints. After the simulation, poses go back to the
 * Transforms and trigger overlaps are collected. A world belongs to one application generation and
 * is replaced when that changes.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Application.h"
#include "engine/core/FrameHooks.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <unordered_map>

namespace engine::detail {
namespace {

btVector3 toBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
glm::vec3 toGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
// btQuaternion takes x, y, z, w, while the glm::quat constructor takes w first. Both conversions
// reorder the parts; passing them straight through would give a wrong rotation without any error.
btTransform toBt(const glm::vec3& position, const glm::quat& rotation) {
    return btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), toBt(position));
}
glm::quat toGlm(const btQuaternion& q) {
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}

// Collision filter groups. Static colliders meet bodies; rigidbodies meet both; the query objects of
// triggers and of colliders that are part of a body take part in no pair (only in queries).
constexpr int kStaticGroup = 1 << 0;
constexpr int kBodyGroup = 1 << 1;
constexpr int kQueryGroup = 1 << 2;

// User index of the collision objects, to tell a collider's own object from a rigidbody's.
constexpr int kColliderTag = 1;
constexpr int kBodyTag = 2;

/// Compound children whose placement moved less than this stay as they are.
constexpr float kPartTolerance = 1e-5f;

/// What a collider's own collision object is for.
enum class Role {
    Static,  ///< scenery that bodies collide with
    Trigger, ///< overlap tests only
    Part,    ///< part of a body's shape; the object serves queries
};

struct BodyEntry;

/// A collider in the world: its shape as last built, and its own collision object placed like it.
struct ColliderEntry {
    Collider* collider = nullptr;
    std::uint64_t order = 0; // registration order, so results come in a stable order
    ColliderShape shape;
    std::unique_ptr<btCollisionShape> btShape; // null for an empty shape
    // Keeps the arrays alive that `meshArray` points into, and its address tells whether `meshBvh`
    // still belongs to the current mesh.
    std::shared_ptr<const MeshColliderData> meshData;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::unique_ptr<btBvhTriangleMeshShape> meshBvh; // unscaled; `btShape` scales it
    btCollisionObject object;
    bool inWorld = false;
    bool placed = false; // role and shape are current
    Role role = Role::Static;
    BodyEntry* body = nullptr; // set for the Part role
};

/// One child of a body's compound shape.
struct BodyPart {
    ColliderEntry* entry;
    // Owned by `entry`. detach takes it out of the compound before the entry replaces or frees it.
    btCollisionShape* shape;
    glm::vec3 position;
    glm::quat rotation;
};

struct BodyEntry {
    Rigidbody* rigidbody = nullptr;
    btCompoundShape compound;
    std::unique_ptr<btRigidBody> body;
    // The children as last built, in world registration order, for comparison with the wanted
    // ones.
    std::vector<BodyPart> parts;
    // Set when a collider joins or leaves, so that the next syncBody rebuilds the compound.
    bool partsChanged = true;
    bool configured = false;
    bool inWorld = false;
    float mass = 0.0f;
    bool kinematic = false;
    glm::vec3 position{0.0f}; // Transform pose as last synced, to notice moves by code
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct JointEntry {
    Joint* joint = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    BodyEntry* bodyA = nullptr;
    // Null without a constraint, and also when the joint is tied to a fixed point of the world.
    BodyEntry* bodyB = nullptr;
    // The joint's `version_` when the constraint was built; a difference means that a setting has
    // changed since.
    std::uint64_t version = 0;
    bool warned = false;
};

// Rigidbody objects carry the other tag and give null here. Rays and overlap tests therefore skip
// the compounds and report a body's colliders through their own objects, which name the collider
// directly.
ColliderEntry* entryOf(const btCollisionObject* object) {
    return object->getUserIndex() == kColliderTag ? static_cast<ColliderEntry*>(object->getUserPointer())
                                                  : nullptr;
}

// Colliders on one object, or under one body, do not trigger each other. Two colliders without a
// body share an owner only when they sit on the same object.
bool shareOwner(const Collider& a, const Collider& b) {
    if (&a.gameObject() == &b.gameObject()) {
        return true;
    }
    const Rigidbody* body = a.attachedRigidbody();
    return body && body == b.attachedRigidbody();
}

/// Bullet damping (fraction of velocity lost per second) that removes `drag` the way
/// v' = v / (1 + dt * drag) does at this step length.
btScalar dampingFor(float drag, float dt) {
    // Bullet multiplies velocity by (1 - damping)^dt in a step, so the wanted factor is raised to
    // 1/dt here. With dt 0.02 and drag 1 the factor is 1/1.02 = 0.980; to the 50th power that is
    // 0.372, so the damping is 0.628, and Bullet's step gives 0.980 again.
    return btScalar(std::clamp(1.0f - std::pow(1.0f / (1.0f + dt * drag), 1.0f / dt), 0.0f, 1.0f));
}

btVector3 factors(RigidbodyConstraints constraints, RigidbodyConstraints x, RigidbodyConstraints y,
                  RigidbodyConstraints z) {
    // A frozen axis gets the factor 0 and a free one 1; syncBody also multiplies velocity changes
    // by these factors.
    return {hasAny(constraints, x) ? 0.0f : 1.0f, hasAny(constraints, y) ? 0.0f : 1.0f,
            hasAny(constraints, z) ? 0.0f : 1.0f};
}

/// Nearest ray hit per collider (or only the nearest overall), restricted to the layers and triggers asked.
struct RayCallback : btCollisionWorld::RayResultCallback {
    struct Hit {
        const btCollisionObject* object;
        btScalar fraction;
        btVector3 normal;
        int triangle;
    };

    RayCallback(std::uint32_t mask, bool triggers, bool every)
        : layerMask(mask), hitTriggers(triggers), all(every) {}

    // Replaces Bullet's group and mask test, since the query objects have mask 0 and would
    // otherwise never be hit. A collider on layer 3 needs bit 8 in the mask.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ColliderEntry* entry = entryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return entry && (layerMask & (1u << entry->collider->gameObject().layer())) != 0 &&
               (hitTriggers || entry->role != Role::Trigger);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        const btCollisionObject* object = result.m_collisionObject;
        // Bullet may hand over the normal in the object's frame, so it is rotated into world space
        // when needed.
        const btVector3 normal = normalInWorldSpace
                                     ? result.m_hitNormalLocal
                                     : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // Shape info comes with mesh hits; other shapes have none and get -1, which toHit reads as
        // no triangle.
        const int triangle = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        const Hit hit{object, result.m_hitFraction, normal, triangle};
        if (!all) {
            // Lowering the closest fraction shortens the ray for the rest of the test, so whatever
            // is reported later is nearer and simply replaces the stored hit.
            m_closestHitFraction = result.m_hitFraction;
            m_collisionObject = object;
            hits.assign(1, hit);
            return result.m_hitFraction;
        }
        // A ray can pass through several triangles of one mesh, and each is reported on the same
        // object. Only the nearest of them is kept.
        auto same = std::find_if(hits.begin(), hits.end(), [&](const Hit& h) { return h.object == object; });
        if (same == hits.end()) {
            hits.push_back(hit);
        } else if (hit.fraction < same->fraction) {
            *same = hit;
        }
        // The closest fraction is left as it was, so the ray keeps its full length and colliders
        // behind this one are still found.
        return m_closestHitFraction;
    }

    std::uint32_t layerMask;
    bool hitTriggers;
    bool all;
    std::vector<Hit> hits;
};

/// The colliders that a trigger's shape overlaps.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    explicit OverlapCallback(const btCollisionObject* trigger) : self(trigger) {}

    // Leaves out the trigger itself and the rigidbody compounds. Like the ray callback it ignores
    // the filter groups, so parts of bodies and other triggers are found although they take part
    // in no pair.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return object != self && entryOf(object);
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        // Bullet also reports points that are close but still apart; a positive distance means a
        // gap and not an overlap.
        if (point.getDistance() > 0.0f) {
            return 0.0f;
        }
        // The trigger can be either of the two objects, so the other one has to be picked out.
        const btCollisionObject* other =
            a->getCollisionObject() == self ? b->getCollisionObject() : a->getCollisionObject();
        ColliderEntry* entry = entryOf(other);
        // One pair can give several contact points, for instance one for each mesh triangle; the
        // collider is listed once.
        if (entry && std::find(found.begin(), found.end(), entry) == found.end()) {
            found.push_back(entry);
        }
        return 0.0f;
    }

    const btCollisionObject* self;
    std::vector<ColliderEntry*> found;
};

std::unique_ptr<PhysicsWorld>& worldSlot() {
    static std::unique_ptr<PhysicsWorld> world;
    return world;
}

// Set and cleared by the world's constructor and destructor. It lets existing() answer without
// creating the slot or a world.
PhysicsWorld* liveWorld = nullptr;

} // namespace

struct PhysicsWorld::State {
    // The order of these members matters: the world is constructed with pointers to the four
    // before it, and since members are destroyed in reverse order, they also outlive it.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};

    std::vector<std::unique_ptr<ColliderEntry>> colliders;
    std::vector<std::unique_ptr<BodyEntry>> bodies;
    std::vector<std::unique_ptr<JointEntry>> joints;
    std::unordered_map<const Rigidbody*, BodyEntry*> bodyIndex;
    std::uint64_t nextOrder = 0;

    State() { world.setGravity(toBt(gravity)); }

    // The world holds plain pointers to the constraints, bodies and objects, whose owners are
    // declared after it and so are destroyed first. Everything is taken out here while both sides
    // still exist, with constraints before the bodies they refer to.
    ~State() {
        for (auto& joint : joints) {
            dropConstraint(*joint);
        }
        for (auto& body : bodies) {
            if (body->inWorld) {
                world.removeRigidBody(body->body.get());
            }
        }
        for (auto& entry : colliders) {
            removeObject(*entry);
        }
    }

    // Null input gives null, because no null key is ever stored. A rigidbody that is not
    // registered gives null as well, and its colliders are then treated as static.
    BodyEntry* bodyOf(const Rigidbody* rigidbody) const {
        const auto found = bodyIndex.find(rigidbody);
        return found == bodyIndex.end() ? nullptr : found->second;
    }

    // ---- colliders ----------------------------------------------------------------------------

    void removeObject(ColliderEntry& entry) {
        if (entry.inWorld) {
            world.removeCollisionObject(&entry.object);
            entry.inWorld = false;
        }
    }

    /// Takes the collider out of the body it is part of.
    void detach(ColliderEntry& entry) {
        if (BodyEntry* body = entry.body) {
            // Must run while the old shape still exists, because the compound finds its child by
            // that pointer. A mesh part is not among the children, so nothing is removed for it.
            if (entry.btShape) {
                body->compound.removeChildShape(entry.btShape.get());
            }
            std::erase_if(body->parts, [&](const BodyPart& part) { return part.entry == &entry; });
            body->partsChanged = true;
            entry.body = nullptr;
        }
    }

    // Frees the old shape first, so the caller must already have taken it out of the compound and
    // the world. A None shape or a flattened mesh leaves `btShape` null.
    void buildShape(ColliderEntry& entry, const ColliderShape& shape) {
        entry.btShape.reset();
        switch (shape.kind) {
        case ColliderShape::Kind::Sphere:
            entry.btShape = std::make_unique<btSphereShape>(shape.radius);
            break;
        case ColliderShape::Kind::Capsule: {
            // Bullet's capsule height is the distance between the centres of its caps.
            const btScalar cylinder = std::max(0.0f, shape.height - 2.0f * shape.radius);
            // Height 2 and radius 0.5 leave a cylinder of 1; a capsule that is a sphere leaves 0.
            // Each axis has its own Bullet class, with y as the plain one.
            if (shape.axis == 0) {
                entry.btShape = std::make_unique<btCapsuleShapeX>(shape.radius, cylinder);
            } else if (shape.axis == 2) {
                entry.btShape = std::make_unique<btCapsuleShapeZ>(shape.radius, cylinder);
            } else {
                entry.btShape = std::make_unique<btCapsuleShape>(shape.radius, cylinder);
            }
            break;
        }
        case ColliderShape::Kind::Box:
            entry.btShape = std::make_unique<btBoxShape>(toBt(shape.halfExtents));
            break;
        case ColliderShape::Kind::Mesh:
            buildMesh(entry, shape);
            break;
        case ColliderShape::Kind::None:
            break;
        }
        if (entry.btShape) {
            entry.btShape->setUserPointer(&entry);
        }
    }

    void buildMesh(ColliderEntry& entry, const ColliderShape& shape) {
        const glm::vec3 scale = glm::abs(shape.scale);
        // The absolute value is used for this test only. The signed scale goes to Bullet below, so
        // a mirrored mesh stays mirrored.
        if (std::min({scale.x, scale.y, scale.z}) < 1e-6f) {
            return; // flattened to nothing
        }
        // Building the tree is the costly part, so it is kept while the data object is the same. A
        // change of scale alone only makes a new scaled wrapper around it.
        if (entry.meshData != shape.mesh) {
            // The tree reads the array and the array reads the data, so they are released in this
            // order before the data is replaced.
            entry.meshBvh.reset();
            entry.meshArray.reset();
            entry.meshData = shape.mesh;
            const MeshColliderData& data = *shape.mesh;
            // Bullet only reads the arrays, which the shared data keeps alive as long as the shape.
            entry.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                data.triangleCount(), reinterpret_cast<int*>(const_cast<std::uint32_t*>(data.indices.data())),
                int(3 * sizeof(std::uint32_t)), int(data.positions.size()),
                const_cast<btScalar*>(&data.positions.front().x), int(sizeof(glm::vec3)));
            entry.meshBvh = std::make_unique<btBvhTriangleMeshShape>(entry.meshArray.get(), true);
        }
        entry.btShape =
            std::make_unique<btScaledBvhTriangleMeshShape>(entry.meshBvh.get(), toBt(shape.scale));
    }

    void placeObject(ColliderEntry& entry) {
        // An empty shape stays out of the world, but syncCollider still marks the entry as placed,
        // so it is not rebuilt until its geometry changes.
        if (!entry.btShape) {
            return;
        }
        entry.object.setCollisionShape(entry.btShape.get());
        entry.object.setWorldTransform(toBt(entry.shape.position, entry.shape.rotation));
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (entry.role != Role::Static) {
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        }
        entry.object.setCollisionFlags(flags);
        if (entry.role == Role::Static) {
            world.addCollisionObject(&entry.object, kStaticGroup, kBodyGroup);
        } else {
            // With mask 0 the broadphase makes no pair for this object, so it pushes nothing. It
            // stays in the tree, where rays and contact tests find it.
            world.addCollisionObject(&entry.object, kQueryGroup, 0);
        }
        entry.inWorld = true;
    }

    /// Brings a collider's shape, role and placement up to date with its component.
    void syncCollider(ColliderEntry& entry) {
        Collider& collider = *entry.collider;
        const ColliderShape shape = collider.worldShape();
        BodyEntry* body = nullptr;
        Role role = Role::Static;
        // Being a trigger comes before belonging to a body, so a trigger under a rigidbody never
        // becomes part of its compound.
        if (collider.isTrigger()) {
            role = Role::Trigger;
        } else if ((body = bodyOf(collider.attachedRigidbody()))) {
            role = Role::Part;
        }
        const bool rebuild = !entry.placed || !shape.sameGeometry(entry.shape);
        if (rebuild || role != entry.role || body != entry.body) {
            // detach and removeObject come before buildShape, because the compound and the world
            // still point to the shape that buildShape frees.
            detach(entry);
            removeObject(entry);
            entry.shape = shape;
            if (rebuild) {
                buildShape(entry, shape);
            }
            entry.role = role;
            entry.body = body;
            // detach has marked the old owner; this marks the new one, so both compounds are
            // rebuilt at their next sync.
            if (body) {
                body->partsChanged = true;
            }
            placeObject(entry);
            entry.placed = true;
            return;
        }
        if (shape.position != entry.shape.position || shape.rotation != entry.shape.rotation) {
            entry.shape = shape;
            entry.object.setWorldTransform(toBt(shape.position, shape.rotation));
            if (entry.inWorld) {
                // Rays search by bounding box, so without this update a moved collider would still
                // be looked for at its old place.
                world.updateSingleAabb(&entry.object);
            }
        }
    }

    void syncColliders() {
        for (auto& entry : colliders) {
            syncCollider(*entry);
        }
    }

    // ---- bodies -------------------------------------------------------------------------------

    /// The compound children the body should have now, placed relative to the body.
    std::vector<BodyPart> wantedParts(const BodyEntry& body) const {
        std::vector<BodyPart> parts;
        const glm::quat inverse = glm::inverse(body.rotation);
        for (const auto& entry : colliders) {
            // Meshes are left out: a mesh part has its own query object but adds nothing to the
            // body's collisions or inertia.
            if (entry->body == &body && entry->btShape && entry->shape.kind != ColliderShape::Kind::Mesh) {
                parts.push_back({entry.get(), entry->btShape.get(),
                                 inverse * (entry->shape.position - body.position),
                                 inverse * entry->shape.rotation});
            }
        }
        return parts;
    }

    // Relative poses are recomputed from world poses at every step and differ by rounding; without
    // a tolerance the body would be rebuilt all the time. The comparison is with the last built
    // parts, so slow drift adds up until it counts. The absolute dot product treats q and -q as
    // one rotation, and 0.99999 allows about half a degree.
    static bool samePart(const BodyPart& a, const BodyPart& b) {
        return a.entry == b.entry && a.shape == b.shape &&
               glm::distance(a.position, b.position) < kPartTolerance &&
               std::abs(glm::dot(a.rotation, b.rotation)) > 1.0f - kPartTolerance;
    }

    void rebuildCompound(BodyEntry& body, std::vector<BodyPart> parts) {
        // The compound does not own its children, so removing them frees nothing. Taking the last
        // one each time avoids moving the others.
        while (body.compound.getNumChildShapes() > 0) {
            body.compound.removeChildShapeByIndex(body.compound.getNumChildShapes() - 1);
        }
        for (const BodyPart& part : parts) {
            body.compound.addChildShape(toBt(part.position, part.rotation), part.shape);
        }
        body.parts = std::move(parts);
        body.partsChanged = false;
    }

    /// Mass, inertia, kinematic state and collision filter; the body is out of the world meanwhile.
    void configure(BodyEntry& body) {
        btRigidBody& rb = *body.body;
        const Rigidbody& component = *body.rigidbody;
        body.kinematic = component.isKinematic();
        body.mass = component.mass();
        if (body.kinematic) {
            rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            rb.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
            rb.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
            rb.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
            // Keeps Bullet from putting the body to sleep while code moves it.
            rb.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            btVector3 inertia(0.0f, 0.0f, 0.0f);
            if (body.compound.getNumChildShapes() > 0) {
                body.compound.calculateLocalInertia(body.mass, inertia);
            }
            if (inertia.isZero()) {
                inertia.setValue(0.4f * body.mass, 0.4f * body.mass, 0.4f * body.mass); // a unit ball
            }
            rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            rb.setMassProps(body.mass, inertia);
            rb.forceActivationState(ACTIVE_TAG);
            rb.setDeactivationTime(0.0f);
        }
        // The world-space inverse inertia depends on the values just set, and applyForces reads it
        // in the same sync.
        rb.updateInertiaTensor();
        body.configured = true;
    }

    void applyForces(BodyEntry& body, Rigidbody& component, float dt, const btVector3& linearFactor,
                     const btVector3& angularFactor) {
        btRigidBody& rb = *body.body;
        auto& forces = component.pendingForces_;
        auto& torques = component.pendingTorques_;
        const auto index = [](ForceMode mode) { return static_cast<size_t>(mode); };
        // For mass 2 and dt 0.02, a value of 10 adds 0.1 as Force, 5 as Impulse, 0.2 as
        // Acceleration and 10 as VelocityChange. Mass counts in the first two and time in Force
        // and Acceleration.
        const glm::vec3 dv =
            (forces[index(ForceMode::Force)] * dt + forces[index(ForceMode::Impulse)]) / body.mass +
            forces[index(ForceMode::Acceleration)] * dt + forces[index(ForceMode::VelocityChange)];
        const glm::vec3 angularMomentum =
            torques[index(ForceMode::Force)] * dt + torques[index(ForceMode::Impulse)];
        const glm::vec3 dw =
            torques[index(ForceMode::Acceleration)] * dt + torques[index(ForceMode::VelocityChange)];
        // The sums are cleared once read, so a force acts for one step unless it is added again.
        forces.fill(glm::vec3(0.0f));
        torques.fill(glm::vec3(0.0f));
        // Only a net change wakes the body; forces that cancel each other leave it asleep.
        if (dv != glm::vec3(0.0f)) {
            rb.setLinearVelocity(rb.getLinearVelocity() + toBt(dv) * linearFactor);
            rb.activate(true);
        }
        if (angularMomentum != glm::vec3(0.0f) || dw != glm::vec3(0.0f)) {
            // Torque and angular impulse go through the inverse inertia, the angular form of
            // dividing by mass. The other two modes are already changes of angular velocity.
            const btVector3 change = rb.getInvInertiaTensorWorld() * toBt(angularMomentum) + toBt(dw);
            rb.setAngularVelocity(rb.getAngularVelocity() + change * angularFactor);
            rb.activate(true);
        }
    }

    /// Brings a body up to date with its component and Transform before a step.
    void syncBody(BodyEntry& body, float dt) {
        Rigidbody& component = *body.rigidbody;
        btRigidBody& rb = *body.body;
        const Transform& transform = component.transform();
        const glm::vec3 position = transform.position();
        const glm::quat rotation = transform.rotation();
        // Compares with the pose stored by the last sync or writeBack, so a difference means that
        // something other than this body's simulation moved the Transform.
        const bool moved = position != body.position || rotation != body.rotation;
        body.position = position;
        body.rotation = rotation;
        if (moved) {
            const btTransform pose = toBt(position, rotation);
            rb.setWorldTransform(pose);
            if (!component.isKinematic()) {
                // Bullet works out a kinematic body's velocity from the interpolation pose and the
                // new pose. Leaving it alone there lets the body push others; setting it here
                // keeps a teleport from counting as motion.
                rb.setInterpolationWorldTransform(pose); // a teleport; a kinematic body moves through
                rb.activate(true);
            }
        }

        std::vector<BodyPart> parts = wantedParts(body);
        const bool partsChanged =
            body.partsChanged || parts.size() != body.parts.size() ||
            !std::equal(parts.begin(), parts.end(), body.parts.begin(), body.parts.end(), samePart);
        if (partsChanged || !body.configured || body.mass != component.mass() ||
            body.kinematic != component.isKinematic()) {
            // The mass, flags and collision filter take effect when a body is added, so a change
            // of them means removing it and adding it again.
            if (body.inWorld) {
                world.removeRigidBody(&rb);
            }
            if (partsChanged) {
                rebuildCompound(body, std::move(parts));
            }
            configure(body);
            // Dynamic bodies meet bodies and scenery, kinematic ones only bodies. Bullet needs the
            // agreement of both sides, so it does not matter that scenery accepts every body.
            world.addRigidBody(&rb, kBodyGroup, body.kinematic ? kBodyGroup : kBodyGroup | kStaticGroup);
            body.inWorld = true;
        } else if (moved) {
            world.updateSingleAabb(&rb);
        }

        // Comes after configure and addRigidBody for two reasons: Bullet stores gravity as a force
        // computed from the mass, and adding a body gives it the world's gravity unless the flag
        // is set.
        if (component.useGravity()) {
            rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(toBt(gravity));
        } else {
            rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(btVector3(0.0f, 0.0f, 0.0f));
        }
        rb.setDamping(dampingFor(component.drag(), dt), dampingFor(component.angularDrag(), dt));
        const RigidbodyConstraints frozen = component.constraints();
        const btVector3 linearFactor =
            factors(frozen, RigidbodyConstraints::FreezePositionX, RigidbodyConstraints::FreezePositionY,
                    RigidbodyConstraints::FreezePositionZ);
        const btVector3 angularFactor =
            factors(frozen, RigidbodyConstraints::FreezeRotationX, RigidbodyConstraints::FreezeRotationY,
                    RigidbodyConstraints::FreezeRotationZ);
        rb.setLinearFactor(linearFactor);
        rb.setAngularFactor(angularFactor);

        if (!body.kinematic) {
            // A velocity set by code replaces the current one first, and applyForces then adds to
            // it, so both take effect in the same step.
            if (component.velocitySet_) {
                rb.setLinearVelocity(toBt(component.velocity_) * linearFactor);
                rb.activate(true);
            }
            if (component.angularVelocitySet_) {
                rb.setAngularVelocity(toBt(component.angularVelocity_) * angularFactor);
                rb.activate(true);
            }
            applyForces(body, component, dt, linearFactor, angularFactor);
            if (component.wakeRequested_) {
                rb.activate(true);
            }
        }
        // The requests are cleared for kinematic bodies as well, so a velocity set on one is
        // dropped and does not appear when it turns dynamic later.
        component.velocitySet_ = false;
        component.angularVelocitySet_ = false;
        component.wakeRequested_ = false;
    }

    /// After a step: dynamic bodies move their Transforms; every body reports its motion.
    void writeBack(BodyEntry& body) {
        Rigidbody& component = *body.rigidbody;
        const btRigidBody& rb = *body.body;
        component.velocity_ = toGlm(rb.getLinearVelocity());
        component.angularVelocity_ = toGlm(rb.getAngularVelocity());
        component.sleeping_ = !body.kinematic && rb.getActivationState() == ISLAND_SLEEPING;
        // Velocity and sleep state are reported for every body, but the Transform of a kinematic
        // body belongs to the code that moves it, and a sleeping body has not moved.
        if (body.kinematic || !rb.isActive()) {
            return;
        }
        Transform& transform = component.transform();
        const btTransform& pose = rb.getWorldTransform();
        transform.setPositionAndRotation(toGlm(pose.getOrigin()), toGlm(pose.getRotation()));
        // Reads the pose back from the Transform instead of keeping Bullet's. Under a parent the
        // two can differ by rounding, and the exact comparison in syncBody would take that for a
        // move and teleport the body at each step.
        body.position = transform.position();
        body.rotation = transform.rotation();
    }

    // Clears every pointer to the entry, because remove frees it right afterwards. Constraints go
    // first, while both of their bodies are still in the world. The compound is left as it is,
    // since it goes with the entry.
    void removeBody(BodyEntry& body) {
        for (auto& joint : joints) {
            if (joint->bodyA == &body || joint->bodyB == &body) {
                dropConstraint(*joint);
            }
        }
        for (auto& entry : colliders) {
            if (entry->body == &body) {
                entry->body = nullptr;
                entry->placed = false; // takes a new role at the next sync
            }
        }
        if (body.inWorld) {
            world.removeRigidBody(body.body.get());
        }
    }

    // ---- joints -------------------------------------------------------------------------------

    void dropConstraint(JointEntry& entry) {
        if (entry.constraint) {
            world.removeConstraint(entry.constraint.get());
            entry.constraint.reset();
        }
        entry.bodyA = nullptr;
        entry.bodyB = nullptr;
    }

    void syncJoint(JointEntry& entry) {
        Joint& joint = *entry.joint;
        BodyEntry* a = bodyOf(joint.getComponent<Rigidbody>());
        Rigidbody* connected = joint.connectedBody();
        BodyEntry* b = bodyOf(connected);
        // A connected body that is not registered makes the joint wait; without that check the
        // null `b` would tie it to the world instead. A joint from a body to itself is never
        // built.
        const bool ready = a && (!connected || b) && a != b;
        if (entry.constraint &&
            (!ready || entry.bodyA != a || entry.bodyB != b || entry.version != joint.version_)) {
            dropConstraint(entry);
        }
        // Warns once for each time the joint is enabled, as add() makes a new entry with the flag
        // cleared.
        if (!a && !entry.warned) {
            Log::warning(fmt::format("Joint on '{}' has no active Rigidbody on its object; it holds nothing.",
                                     joint.name()));
            entry.warned = true;
        }
        if (!entry.constraint && ready) {
            createConstraint(entry, *a, b);
        }
    }

    void createConstraint(JointEntry& entry, BodyEntry& a, BodyEntry* b) {
        Joint& joint = *entry.joint;
        const glm::vec3 worldAnchor = joint.transform().transformPoint(joint.anchor());
        const Transform* other = b ? &b->rigidbody->transform() : nullptr;
        if (joint.autoConfigureConnectedAnchor()) {
            // With a connected body the anchor is stored in that body's space, otherwise in world
            // space, the same two meanings that the accessor documents.
            joint.connectedAnchor_ = other ? other->inverseTransformPoint(worldAnchor) : worldAnchor;
        }
        const glm::vec3 worldConnected =
            other ? other->transformPoint(joint.connectedAnchor_) : joint.connectedAnchor_;

        btRigidBody& bodyA = *a.body;
        // The fixed body stands at the world origin without rotation, so its frame below holds
        // plain world coordinates.
        btRigidBody& bodyB = b ? *b->body : btTypedConstraint::getFixedBody();
        // A joint frame in world space (a hinge turns about its z axis), expressed in each body's frame.
        btMatrix3x3 basis = btMatrix3x3::getIdentity();
        if (const auto* hinge = dynamic_cast<const HingeJoint*>(&joint)) {
            const btVector3 axis = toBt(joint.transform().rotation() * hinge->axis()).normalized();
            btVector3 u;
            btVector3 v;
            btPlaneSpace1(axis, u, v);
            // setValue takes rows, so u, v and the axis become the columns and the frame's z axis
            // is the hinge axis.
            basis.setValue(u.x(), v.x(), axis.x(), u.y(), v.y(), axis.y(), u.z(), v.z(), axis.z());
        }
        // Both frames are made from the same world basis at the bodies' current poses, so the
        // hinge angle is 0 here and the limits count from this placement. The bodies must have
        // been synced before.
        const btTransform frameA =
            bodyA.getWorldTransform().inverse() * btTransform(basis, toBt(worldAnchor));
        const btTransform frameB =
            bodyB.getWorldTransform().inverse() * btTransform(basis, toBt(worldConnected));

        if (const auto* hinge = dynamic_cast<const HingeJoint*>(&joint)) {
            auto constraint = std::make_unique<btHingeConstraint>(bodyA, bodyB, frameA, frameB);
            if (hinge->useLimits()) {
                constraint->setLimit(glm::radians(hinge->limits().min), glm::radians(hinge->limits().max));
            }
            entry.constraint = std::move(constraint);
        } else if (dynamic_cast<const FixedJoint*>(&joint)) {
            entry.constraint = std::make_unique<btFixedConstraint>(bodyA, bodyB, frameA, frameB);
        } else { // CharacterJoint: ball and socket
            entry.constraint = std::make_unique<btPoint2PointConstraint>(bodyA, bodyB, frameA.getOrigin(),
                                                                         frameB.getOrigin());
        }
        // Bullet's second argument switches collisions between the linked bodies off, hence the
        // negation.
        world.addConstraint(entry.constraint.get(), !joint.enableCollision());
        entry.bodyA = &a;
        entry.bodyB = b;
        entry.version = joint.version_;
        // A sleeping body would not respond to the new constraint until something else woke it.
        bodyA.activate(true);
        if (b) {
            bodyB.activate(true);
        }
    }

    // ---- queries ------------------------------------------------------------------------------

    RaycastHit toHit(const RayCallback::Hit& found, const Ray& ray, float length) const {
        ColliderEntry& entry = *entryOf(found.object);
        RaycastHit hit;
        // The fraction runs from 0 to 1 along the tested segment: 0.25 on a ray of length 200 is a
        // distance of 50.
        hit.distance = float(found.fraction) * length;
        hit.point = ray.getPoint(hit.distance);
        hit.normal = glm::normalize(toGlm(found.normal));
        hit.collider = entry.collider;
        const MeshColliderData* mesh =
            entry.shape.kind == ColliderShape::Kind::Mesh ? entry.shape.mesh.get() : nullptr;
        if (mesh && found.triangle >= 0 && found.triangle < mesh->triangleCount()) {
            // The triangle in world space gives the exact normal (also under non-uniform scale) and the
            // barycentric weights of the hit for its texture coordinate.
            const glm::mat4 m = entry.shape.meshMatrix();
            const std::uint32_t* corner = &mesh->indices[3 * size_t(found.triangle)];
            const glm::vec3 p0 = m * glm::vec4(mesh->positions[corner[0]], 1.0f);
            const glm::vec3 p1 = m * glm::vec4(mesh->positions[corner[1]], 1.0f);
            const glm::vec3 p2 = m * glm::vec4(mesh->positions[corner[2]], 1.0f);
            // The cross product is perpendicular to the triangle, and `area2` is its squared
            // length. A degenerate triangle gives 0, keeps Bullet's normal and skips the
            // divisions.
            const glm::vec3 n = glm::cross(p1 - p0, p2 - p0);
            const float area2 = glm::dot(n, n);
            if (area2 > 0.0f) {
                // Each weight is the part of the triangle opposite its corner. With corners (0, 0,
                // 0), (1, 0, 0) and (0, 1, 0), a hit at (0.25, 0.5, 0) gives w1 = 0.25 and w2 =
                // 0.5, which leaves 0.25 for the first corner.
                const float w1 = glm::dot(glm::cross(hit.point - p0, p2 - p0), n) / area2;
                const float w2 = glm::dot(glm::cross(p1 - p0, hit.point - p0), n) / area2;
                hit.textureCoord = mesh->textureCoord(found.triangle, glm::vec3(1.0f - w1 - w2, w1, w2));
                // Turned against the ray, so a triangle hit from behind also reports a normal on
                // the side the ray came from.
                hit.normal = glm::normalize(glm::dot(n, ray.direction) > 0.0f ? -n : n);
            }
            hit.triangleIndex = found.triangle;
        }
        return hit;
    }
};

PhysicsWorld& PhysicsWorld::get() {
    // The hook is made before the world slot, so it outlives every world at exit.
    static ScopedFrameHook hook(FramePhase::FixedStep, [] {
        // Uses existing() so that the hook never creates a world. One left over from an earlier
        // application is not stepped; get() replaces it at its next use.
        if (PhysicsWorld* world = existing(); world && world->generation_ == Application::generation()) {
            world->step(Time::fixedDeltaTime());
        }
    });
    auto& world = worldSlot();
    if (world && world->generation_ != Application::generation()) {
        // The old world must be gone before the new one is constructed. Its destructor clears
        // `liveWorld`, which would otherwise wipe out the pointer the new world has just set.
        world.reset();
    }
    if (!world) {
        world.reset(new PhysicsWorld());
    }
    return *world;
}

PhysicsWorld* PhysicsWorld::existing() {
    return liveWorld;
}

PhysicsWorld::PhysicsWorld() : state_(std::make_unique<State>()), generation_(Application::generation()) {
    liveWorld = this;
}

PhysicsWorld::~PhysicsWorld() {
    liveWorld = nullptr;
}

void PhysicsWorld::add(Collider& collider) {
    auto entry = std::make_unique<ColliderEntry>();
    entry->collider = &collider;
    entry->order = state_->nextOrder++;
    entry->object.setUserIndex(kColliderTag);
    // The entry is allocated on its own, so this pointer stays valid while the list grows or
    // shrinks.
    entry->object.setUserPointer(entry.get());
    // The shape is built at the next sync, in a step or a ray query, whichever comes first.
    state_->colliders.push_back(std::move(entry));
}

void PhysicsWorld::remove(Collider& collider) {
    auto& list = state_->colliders;
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const auto& entry) { return entry->collider == &collider; });
    // Not found is normal for a collider that registered with an earlier world.
    if (found == list.end()) {
        return;
    }
    // The body and the Bullet world still point into the entry, so both are cleared before it is
    // erased.
    state_->detach(**found);
    state_->removeObject(**found);
    list.erase(found);
    triggers_.remove(collider);
}

void PhysicsWorld::add(Rigidbody& rigidbody) {
    auto entry = std::make_unique<BodyEntry>();
    entry->rigidbody = &rigidbody;
    entry->position = rigidbody.transform().position();
    entry->rotation = rigidbody.transform().rotation();
    // Mass 0 and the empty compound are only a start: `configured` is false, so the next syncBody
    // sets the real values and adds the body. There is no motion state; poses pass through
    // syncBody and writeBack.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &entry->compound);
    info.m_startWorldTransform = toBt(entry->position, entry->rotation);
    entry->body = std::make_unique<btRigidBody>(info);
    entry->body->setUserIndex(kBodyTag);
    entry->body->setLinearVelocity(toBt(rigidbody.velocity()));
    entry->body->setAngularVelocity(toBt(rigidbody.angularVelocity()));
    state_->bodyIndex[&rigidbody] = entry.get();
    state_->bodies.push_back(std::move(entry));
}

void PhysicsWorld::remove(Rigidbody& rigidbody) {
    BodyEntry* body = state_->bodyOf(&rigidbody);
    if (!body) {
        return;
    }
    // removeBody needs the entry alive, so it runs before the index and the list let go of it.
    state_->removeBody(*body);
    state_->bodyIndex.erase(&rigidbody);
    std::erase_if(state_->bodies, [&](const auto& entry) { return entry.get() == body; });
    rigidbody.sleeping_ = false;
}

void PhysicsWorld::add(Joint& joint) {
    auto entry = std::make_unique<JointEntry>();
    entry->joint = &joint;
    state_->joints.push_back(std::move(entry));
}

void PhysicsWorld::remove(Joint& joint) {
    auto& list = state_->joints;
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry->joint == &joint; });
    if (found != list.end()) {
        state_->dropConstraint(**found);
        list.erase(found);
    }
}

glm::vec3 PhysicsWorld::gravity() const {
    return state_->gravity;
}

void PhysicsWorld::setGravity(const glm::vec3& gravity) {
    // Stored beside Bullet's own value because syncBody hands it to each body that uses gravity at
    // every step.
    state_->gravity = gravity;
    state_->world.setGravity(toBt(gravity));
}

void PhysicsWorld::step(float dt) {
    State& s = *state_;
    // Goes first because it decides which colliders belong to which body, and syncBody builds the
    // compounds from that. Joints follow the bodies, since their frames are taken from the synced
    // poses.
    s.syncColliders();
    for (auto& body : s.bodies) {
        s.syncBody(*body, dt);
    }
    for (auto& joint : s.joints) {
        s.syncJoint(*joint);
    }
    // With 0 substeps Bullet advances once by exactly dt and does not divide the time into fixed
    // steps of its own.
    s.world.stepSimulation(dt, 0);
    for (auto& body : s.bodies) {
        s.writeBack(*body);
    }
    // Parts and triggers follow the bodies that moved.
    s.syncColliders();

    std::vector<TriggerContacts::Overlap> overlaps;
    for (auto& entry : s.colliders) {
        if (entry->role != Role::Trigger || !entry->inWorld) {
            continue;
        }
        OverlapCallback overlap(&entry->object);
        s.world.contactTest(&entry->object, overlap);
        // Bullet's order depends on its internal tree; sorting by registration makes the contacts
        // come in a repeatable order.
        std::sort(overlap.found.begin(), overlap.found.end(),
                  [](const ColliderEntry* a, const ColliderEntry* b) { return a->order < b->order; });
        for (ColliderEntry* other : overlap.found) {
            if (!shareOwner(*entry->collider, *other->collider)) {
                overlaps.emplace_back(entry->collider, other->collider);
            }
        }
    }
    // Comes after the loop, because adding or removing a collider changes the list that the loop
    // walks.
    triggers_.update(overlaps);
}

std::vector<RaycastHit> PhysicsWorld::raycast(const Ray& ray, float maxDistance, std::uint32_t layerMask,
                                              bool hitTriggers, bool all) {
    const float length = std::min(maxDistance, Physics::kMaxRayDistance);
    // An infinite distance has been cut to the maximum by now. Zero, negative and NaN lengths fail
    // the negated test and give no hits, as does a ray without a direction.
    if (!(length > 0.0f) || glm::length(ray.direction) == 0.0f) {
        return {};
    }
    const Ray unit(ray.origin, ray.direction);
    // Only the colliders are synced, since rays hit their own objects and never the compounds.
    // This is how a query sees moves made since the last step.
    state_->syncColliders();
    RayCallback callback(layerMask, hitTriggers, all);
    state_->world.rayTest(toBt(unit.origin), toBt(unit.getPoint(length)), callback);
    std::vector<RaycastHit> hits;
    for (const auto& found : callback.hits) {
        hits.push_back(state_->toHit(found, unit, length));
    }
    // Bullet reports hits in the order it visits objects, so nearest first has to be established
    // here.
    std::sort(hits.begin(), hits.end(),
              [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

} // namespace engine::detail
