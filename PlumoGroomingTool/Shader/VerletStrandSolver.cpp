/*
 * Advances fur strands on the CPU with Verlet integration, taking a node's velocity as the
 * difference between its position and its previous position. The values of a dispatch are gathered
 * once; a guide strand is then stepped by solve, and a follower is derived from its already
 * stepped guide by follow. Both pass their free nodes through collide, which moves them with
 * applyPush so that a push out of a surface adds no speed of its own. Colliders, distortion
 * texture and distance field are only referenced, so they must outlive the solver.
 */
#include "PlumoGroomingTool/Shader/VerletStrandSolver.h"

#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "PlumoGroomingTool/Shader/SignedDistanceFieldSampler.h"
#include "PlumoGroomingTool/Shader/VerletProperty.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "PlumoGroomingTool/simulation/ColliderHelper.h"
#include "engine/gpu/KernelBindings.h"
#include "engine/math/Geometry.h"
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <glm/gtc/constants.hpp>

namespace PlumoGroomingTool {

namespace {

/// Texture coordinates per world unit of the wind distortion texture, sampled at the strand root.
constexpr float DISTORTION_SCALE = 0.25f;
/// Texture coordinates the distortion pattern drifts per second, along the wind, at a gust frequency of 1.
constexpr float DISTORTION_DRIFT = 0.1f;
/// How far a fully red or green texel tilts the wind.
constexpr float DISTORTION_TILT = 0.5f;
/// Gust factor: mean and swing.
constexpr float GUST_MEAN = 0.75f;
// With the mean of 0.75 the factor swings between 0.5 and 1, so the wind strength is the peak
// force, not the average.
constexpr float GUST_SWING = 0.25f;

} // namespace

// The returned solver may point at the caller's field object, which is overwritten on each call,
// so that object must stay in place while the solver is used.
VerletStrandSolver VerletStrandSolver::fromBindings(engine::KernelBindings& bindings,
                                                    SignedDistanceFieldSampler& field) {
    VerletStrandSolver solver;
    solver.gravity = glm::vec3(bindings.getVector(VerletProperty::GRAVITY));
    solver.decay = bindings.getFloat(VerletProperty::DECAY);
    solver.deltaTime = std::max(bindings.getFloat(ShaderID::DELTA_TIME), 0.0f);
    // With zero iterations solve still integrates the nodes and runs its final length and
    // collision pass.
    solver.iterations = std::max(bindings.getInt(VerletProperty::SOLVER_ITERATIONS), 0);
    solver.stepSize = bindings.getFloat(VerletProperty::STEP_SIZE);
    solver.stiffnessRoot = bindings.getFloat(VerletProperty::SHAPE_CONSTRAINT_ROOT);
    solver.stiffnessTip = bindings.getFloat(VerletProperty::SHAPE_CONSTRAINT_TIP);
    solver.fixedNodes = bindings.getInt(VerletProperty::NUMBER_OF_FIXED_NODES_IN_STRAND);
    solver.wind = {
        glm::vec3(bindings.getVector(ShaderID::WIND_DIRECTION)), bindings.getFloat(ShaderID::WIND_STRENGTH),
        bindings.getFloat(ShaderID::WIND_GUST), bindings.getFloat(ShaderID::TIME),
        bindings.hasTexture(ShaderID::WIND_DISTORTION_MAP) ? bindings.texture(ShaderID::WIND_DISTORTION_MAP)
                                                           : nullptr};
    solver.margin = bindings.getFloat(SDFColliderProperty::COLLISION_MARGIN);
    solver.forwardCollision = bindings.isKeywordEnabled(VerletProperty::USE_FORWARD_COLLISION);
    if (bindings.isKeywordEnabled(ShaderID::HAS_COLLIDERS)) {
        const auto colliders = bindings.buffer<const ColliderStruct>(ShaderID::COLLIDER_BUFFER);
        const int count = std::max(bindings.getInt(ShaderID::COLLIDERS_COUNT), 0);
        // The count is capped because taking more elements than the span holds is undefined
        // behaviour.
        solver.colliders = colliders.first(std::min(static_cast<std::size_t>(count), colliders.size()));
    }
    // A source mesh whose field could not be built leaves the field unbound: the step goes on without it.
    field = bindings.isKeywordEnabled(VerletProperty::COLLIDE_WITH_SOURCE_MESH) &&
                    bindings.hasBuffer(SDFColliderProperty::SIGNED_DISTANCE_FIELD_READ_ONLY)
                ? SignedDistanceFieldSampler(bindings, SDFColliderProperty::SIGNED_DISTANCE_FIELD_READ_ONLY)
                : SignedDistanceFieldSampler();
    solver.field = field.isValid() ? &field : nullptr;
    return solver;
}

void VerletStrandSolver::solve(std::span<VerletNode> nodes, std::span<const VerletRestPosition> rest) const {
    const std::size_t count = std::min(nodes.size(), rest.size());
    if (count == 0) {
        return;
    }
    // At least the root is fixed, so the later loops can read node i - 1 without a check. With 10
    // nodes, fixedNodes = 2 gives fixed = 3, and fixedNodes = 20 is capped at 10, which holds the
    // whole strand.
    const std::size_t fixed = std::min(count, static_cast<std::size_t>(1 + std::max(fixedNodes, 0)));
    const float tipIndex = count > 1 ? static_cast<float>(count - 1) : 1.0f;
    // The rest root is used because the gust phase hashes exact position bits; a moving root would
    // jump to an unrelated phase.
    const glm::vec3 strandWind = windForce(rest[0].position);

    for (std::size_t i = 0; i < count; ++i) {
        VerletNode& node = nodes[i];
        node.strandPosition = static_cast<float>(i) / tipIndex;
        node.pinned = i < fixed ? 1.0f : 0.0f;
        node.halfWidth = rest[i].halfWidth;
        node.restLength = i > 0 ? glm::distance(rest[i].position, rest[i - 1].position) : 0.0f;
        if (i < fixed) {
            // Setting both positions leaves no velocity, so a node freed later starts from rest.
            node.position = node.previousPosition = rest[i].position;
            continue;
        }
        // This is a displacement per step, hence no deltaTime. With decay 0.9 and a drift of 0.01
        // per step it settles at 0.1, since 0.1 × 0.9 + 0.01 = 0.1.
        const glm::vec3 velocity = (node.position - node.previousPosition) * decay;
        node.previousPosition = node.position;
        node.position += velocity + (gravity + strandWind * rest[i].windWeight) * deltaTime;
    }

    for (int iteration = 0; iteration < iterations; ++iteration) {
        for (std::size_t i = fixed; i < count; ++i) {
            const float stiffness =
                std::max(glm::mix(stiffnessRoot, stiffnessTip, nodes[i].strandPosition), 0.0f);
            const float pull =
                nodes[i].restLength > 0.0f ? stiffness * deltaTime * stepSize / nodes[i].restLength : 0.0f;
            // For a non-negative pull the share stays below 1, so even a very stiff strand cannot
            // overshoot its target: a pull of 1 gives 0.5, a pull of 9 gives 0.9.
            const float share = pull / (1.0f + pull);
            // The node before has already moved in this pass, so a correction near the root
            // carries on toward the tip.
            const glm::vec3 target = nodes[i - 1].position + (rest[i].position - rest[i - 1].position);
            // The previous position is left alone, so this shift becomes part of the next step's
            // velocity.
            nodes[i].position += (target - nodes[i].position) * share;
        }
        for (std::size_t i = std::max<std::size_t>(fixed, 1); i < count; ++i) {
            const glm::vec3 segment = nodes[i].position - nodes[i - 1].position;
            const float length = glm::length(segment);
            // Coincident nodes give no direction to correct along; the negated test also skips a
            // NaN length.
            if (!(length > 1e-12f)) {
                continue;
            }
            // For a length of 1.2 and a rest length of 1.0 the correction is 0.2 along the
            // segment: two free nodes move 0.1 each, while beside a fixed node the free one takes
            // all 0.2. A segment that is too short flips the sign and spreads the nodes.
            const glm::vec3 correction = segment * ((length - nodes[i].restLength) / length);
            if (i - 1 < fixed) {
                nodes[i].position -= correction;
            } else {
                nodes[i - 1].position += correction * 0.5f;
                nodes[i].position -= correction * 0.5f;
            }
        }
        for (std::size_t i = fixed; i < count; ++i) {
            collide(nodes[i]);
        }
    }
    // Exact rest lengths, root to tip, then the colliders once more.
    for (std::size_t i = fixed; i < count; ++i) {
        // Only the outer node moves here, so segments already set stay as they are. Colliding
        // before going on matters, because the next node is measured from the pushed position.
        const glm::vec3 segment = nodes[i].position - nodes[i - 1].position;
        const float length = glm::length(segment);
        if (length > 1e-12f) {
            nodes[i].position = nodes[i - 1].position + segment * (nodes[i].restLength / length);
        }
        collide(nodes[i]);
    }
}

void VerletStrandSolver::follow(std::span<VerletNode> nodes, std::span<const VerletRestPosition> rest,
                                std::span<const VerletNode> guide,
                                std::span<const VerletRestPosition> guideRest) const {
    const std::size_t count = std::min({nodes.size(), rest.size(), guide.size(), guideRest.size()});
    for (std::size_t i = 0; i < count; ++i) {
        VerletNode& node = nodes[i];
        const glm::vec3 offset = rest[i].position - guideRest[i].position;
        node.position = guide[i].position + offset;
        // The same offset on both positions gives the follower exactly the guide's displacement
        // per step, up to rounding.
        node.previousPosition = guide[i].previousPosition + offset;
        node.strandPosition = guide[i].strandPosition;
        node.pinned = guide[i].pinned;
        node.halfWidth = rest[i].halfWidth;
        node.restLength = i > 0 ? glm::distance(rest[i].position, rest[i - 1].position) : 0.0f;
        // Pinned nodes skip collision so that they stay at their rest positions even inside a
        // collider.
        if (node.pinned == 0.0f) {
            collide(node);
        }
    }
}

glm::vec3 VerletStrandSolver::windForce(const glm::vec3& root) const {
    if (wind.strength == 0.0f) {
        return glm::vec3(0.0f);
    }
    glm::vec3 direction = wind.direction;
    if (wind.distortion != nullptr) {
        const glm::vec2 drift =
            glm::vec2(direction.x, direction.z) * (wind.time * wind.gustFrequency * DISTORTION_DRIFT);
        // Subtracting the drift makes the pattern travel with the wind: at a gust frequency of 2,
        // after 5 seconds, it has moved 2 × 5 × 0.1 = 1 texture unit.
        const glm::vec2 uv = glm::vec2(root.x, root.z) * DISTORTION_SCALE - drift;
        const glm::vec4 texel = wind.distortion->getPixelBilinear(uv.x, uv.y);
        const glm::vec3 tilted =
            direction + glm::vec3(texel.r * 2.0f - 1.0f, 0.0f, texel.g * 2.0f - 1.0f) * DISTORTION_TILT;
        // A tilt that cancels the direction cannot be normalised, so the untilted direction is
        // kept.
        if (glm::length(tilted) > 1e-6f) {
            direction = glm::normalize(tilted);
        }
    }
    const float phase = glm::two_pi<float>() * gustPhase(root);
    const float gust =
        GUST_MEAN + GUST_SWING * std::sin(glm::two_pi<float>() * wind.gustFrequency * wind.time + phase);
    return direction * (wind.strength * gust);
}

float VerletStrandSolver::gustPhase(const glm::vec3& root) {
    std::uint32_t h = (std::bit_cast<std::uint32_t>(root.x) * 0x9E3779B1u) ^
                      (std::bit_cast<std::uint32_t>(root.y) * 0x85EBCA77u) ^
                      (std::bit_cast<std::uint32_t>(root.z) * 0xC2B2AE3Du);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    // The upper 24 bits fit a float exactly, so the result cannot round up to 1; a hash of
    // 0x80000000 gives 0.5.
    return static_cast<float>(h >> 8) * 0x1p-24f;
}

// Colliders act in order, each on the position left by the one before, and the field comes last,
// so where they overlap the later push prevails.
void VerletStrandSolver::collide(VerletNode& node) const {
    for (const ColliderStruct& collider : colliders) {
        const glm::vec3 nearest =
            collider.position2 == ColliderHelper::SPHERE_COLLIDER_ID
                ? collider.position
                : engine::closestPointOnSegment(node.position, collider.position, collider.position2);
        const glm::vec3 away = node.position - nearest;
        const float distance = glm::length(away);
        const float reach = collider.radius + margin;
        if (distance < reach) {
            // A node exactly on the centre or axis has no outward direction and is sent straight
            // up. Otherwise, with radius 0.5, margin 0.1 and distance 0.4, the push is 0.2.
            const glm::vec3 normal = distance > 1e-8f ? away / distance : glm::vec3(0.0f, 1.0f, 0.0f);
            applyPush(node, normal * (reach - distance), forwardCollision);
        }
    }
    if (field != nullptr) {
        const glm::vec3 push = field->pushOut(node.position, margin);
        // Skipping a zero push also protects applyPush, which normalises it when forward is set.
        if (push != glm::vec3(0.0f)) {
            applyPush(node, push, forwardCollision);
        }
    }
}

// The velocity is read before the move and the previous position rebuilt from it afterwards. For
// velocity (1, -2, 0) and push (0, 0.5, 0), forward leaves (1, 0, 0): sliding survives, and motion
// away from the surface is never reduced.
void VerletStrandSolver::applyPush(VerletNode& node, const glm::vec3& push, bool forward) {
    glm::vec3 velocity = node.position - node.previousPosition;
    node.position += push;
    if (forward) {
        const glm::vec3 normal = glm::normalize(push);
        const float into = glm::dot(velocity, normal);
        if (into < 0.0f) {
            velocity -= normal * into;
        }
    }
    node.previousPosition = node.position - velocity;
}

} // namespace PlumoGroomingTool
