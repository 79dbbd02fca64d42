#pragma once

#include "PlumoGroomingTool/simulation/ColliderStruct.h"
#include "PlumoGroomingTool/simulation/VerletNode.h"
#include "PlumoGroomingTool/simulation/VerletRestPosition.h"

#include <glm/glm.hpp>
#include <span>

namespace engine {
class KernelBindings;
class Texture2D;
} // namespace engine

namespace PlumoGroomingTool {

class SignedDistanceFieldSampler;

/// One Verlet step of one strand, with the values of a "StepAndSolve" dispatch: the scalar reference of the
/// step that `VerletLaneSolver` runs for many strands at once (and the holder of the values it uses).
/// `solve` reads and writes only the nodes it is given.
///
/// The step, for a strand of nodes 0 (root) … n − 1 (tip):
/// 1. The root and the `fixedNodes` nodes after it take their rest positions and stand still.
/// 2. Every other node moves on by its velocity times `decay` plus (gravity + wind) × `deltaTime`. Forces
///    are per-second drifts: a constant force moves a free node at most force / (1 − decay) per second.
/// 3. `iterations` times: each free node is pulled toward its rest shape (the node before it plus the rest
///    segment) with a stiffness blending from stiffnessRoot at the root to stiffnessTip at the tip, so that
///    a steady force f on a node bends its segment by about f / stiffness of the segment's length (less
///    when stiff), whatever the strand's size: a share p / (1 + p) per iteration, p = stiffness × deltaTime
///    × stepSize / length; each segment gets back its rest length, shared between its two nodes; each free
///    node is pushed out of the colliders and the field to their radius plus `margin`.
/// 4. Root to tip, each free node is put at its rest length from the node before it, then pushed out of the
///    colliders once more: lengths are exact unless a collider is in the way.
struct VerletStrandSolver {
    /// Wind of the dispatch.
    struct Wind {
        /// Unit direction the wind blows to.
        glm::vec3 direction{0.0f};
        /// Force at a wind weight of 1.
        float strength = 0.0f;
        /// Gust frequency in gusts per second.
        float gustFrequency = 0.0f;
        /// Time since start, in seconds.
        float time = 0.0f;
        /// Turns the wind per place (red and green around 0.5 tilt it along x and z); may be null.
        const engine::Texture2D* distortion = nullptr;
    };

    /// Gravity, a per-second drift.
    glm::vec3 gravity{0.0f};
    /// Share of its velocity a node keeps each step.
    float decay = 1.0f;
    /// Seconds per step.
    float deltaTime = 0.0f;
    /// Shape iterations per step (step 3).
    int iterations = 1;
    /// Factor on the shape pull of every iteration.
    float stepSize = 1.0f;
    ///@{
    /// Shape stiffness at the root and at the tip.
    float stiffnessRoot = 0.0f;
    float stiffnessTip = 0.0f;
    ///@}
    /// Nodes after the root that are held at their rest positions too.
    int fixedNodes = 0;
    /// The dispatch's wind.
    Wind wind;
    /// Spheres and capsules to keep the nodes out of.
    std::span<const ColliderStruct> colliders;
    /// A distance field to keep the nodes out of; may be null.
    const SignedDistanceFieldSampler* field = nullptr;
    /// Distance kept from colliders and field surfaces.
    float margin = 0.0f;
    /// Collisions also remove the velocity into the surface (else the velocity is kept as it was).
    bool forwardCollision = false;

    /// The values of a "StepAndSolve" dispatch bound in `bindings`. The distance field of the source mesh,
    /// when the dispatch collides with it and has one, is read into `field`, which the solver points to.
    static VerletStrandSolver fromBindings(engine::KernelBindings& bindings,
                                           SignedDistanceFieldSampler& field);
    /// Steps the strand `nodes` (root first) toward its rest state `rest` (same length).
    void solve(std::span<VerletNode> nodes, std::span<const VerletRestPosition> rest) const;
    /// Moves the follower strand `nodes` (rest state `rest`) with its guide: each node takes its own rest
    /// position plus the displacement from rest of the guide's node of the same index (`guide`, `guideRest`,
    /// already stepped), with the guide's velocity, and is then kept out of the colliders and the field.
    void follow(std::span<VerletNode> nodes, std::span<const VerletRestPosition> rest,
                std::span<const VerletNode> guide, std::span<const VerletRestPosition> guideRest) const;
    /// The wind force on a strand rooted at `root`, for a wind weight of 1: the direction, turned by the
    /// distortion texture at the root, times the strength and a gust factor in [0.5, 1] that varies over time
    /// and, by `gustPhase`, from strand to strand.
    glm::vec3 windForce(const glm::vec3& root) const;
    /// The gust phase of the strand rooted at `root`, in [0, 1): an integer hash of the position's bits, so
    /// every device gives the same phase for the same root.
    static float gustPhase(const glm::vec3& root);
    /// Pushes a node out of every collider and the field.
    void collide(VerletNode& node) const;
    /// Moves a node by `push`; its velocity stays, or with `forward` loses its part against the push.
    static void applyPush(VerletNode& node, const glm::vec3& push, bool forward);
};

} // namespace PlumoGroomingTool
