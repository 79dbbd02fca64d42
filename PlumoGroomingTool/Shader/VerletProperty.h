#pragma once

#include "engine/gpu/ShaderProperty.h"

#include <string_view>

namespace PlumoGroomingTool {

/// Names of the strand simulation that the shared `ShaderID` table does not list: the compute shader and its
/// kernel, the property ids its host and kernels set and read, and its keywords. The fur-mesh kernel uses
/// the node buffers and keywords too.
struct VerletProperty {
    /// Compute shader resource of the simulation.
    static constexpr std::string_view COMPUTE_SHADER_NAME = "VerletSimulation";
    /// Kernel that steps, relaxes and collides one layer.
    static constexpr std::string_view STEP_AND_SOLVE_KERNEL = "StepAndSolve";

    /// Keyword: the fur-mesh kernel writes the rest shape for the simulation.
    static constexpr std::string_view VERLET_ENABLED = "VERLET_ENABLED";
    /// Keyword: the fur-mesh kernel (re)initialises the nodes from the rest shape.
    static constexpr std::string_view INIT_VERLET = "INIT_VERLET";
    /// Keyword: the step collides with the distance field of the fur's own source mesh.
    static constexpr std::string_view COLLIDE_WITH_SOURCE_MESH = "COLLIDE_WITH_SOURCE_MESH";
    /// Keyword: collisions also remove the velocity into the surface.
    static constexpr std::string_view USE_FORWARD_COLLISION = "USE_FORWARD_COLLISION";
    /// Keyword: strands of more than `MAX_REGISTER_STRAND_POINTS` nodes, which the GL source of
    /// "StepAndSolve" steps in the node buffer instead of in registers (the C++ class ignores it).
    static constexpr std::string_view LONG_STRANDS = "LONG_STRANDS";
    /// Nodes per strand that the GL source of "StepAndSolve" holds in registers.
    static constexpr int MAX_REGISTER_STRAND_POINTS = 32;

    /// Node buffer (`VerletNode` records).
    static inline const int VERLET_NODES = engine::ShaderProperty::id("verletNodes");
    /// The node buffer bound a second time (the step reads each strand's shape from "verletNodes" itself).
    static inline const int VERLET_NODES_SHAPE = engine::ShaderProperty::id("verletNodesShape");
    /// Rest buffer (`VerletRestPosition` records).
    static inline const int REST_POSITIONS = engine::ShaderProperty::id("_RestPositions");
    /// Nodes of all layers.
    static inline const int VERLET_NODES_COUNT = engine::ShaderProperty::id("verletNodesCount");
    /// Camera position the cards face (w = 0).
    static inline const int WORLD_SPACE_CAMERA_POS = engine::ShaderProperty::id("worldSpaceCameraPos");
    /// Shape stiffness at the root.
    static inline const int SHAPE_CONSTRAINT_ROOT = engine::ShaderProperty::id("shapeConstraintRoot");
    /// Shape stiffness at the tip.
    static inline const int SHAPE_CONSTRAINT_TIP = engine::ShaderProperty::id("shapeConstraintTip");
    /// Nodes after the root that are held at their rest positions too.
    static inline const int NUMBER_OF_FIXED_NODES_IN_STRAND =
        engine::ShaderProperty::id("numberOfFixedNodesInStrand");
    /// Gravity acceleration (w = 0).
    static inline const int GRAVITY = engine::ShaderProperty::id("_Gravity");
    /// Share of the velocity kept per step: 1 − drag.
    static inline const int DECAY = engine::ShaderProperty::id("_Decay");
    /// 1 / solver iterations.
    static inline const int STEP_SIZE = engine::ShaderProperty::id("stepSize");
    /// Relax iterations inside one step.
    static inline const int SOLVER_ITERATIONS = engine::ShaderProperty::id("solverIterations");
    /// Threads per strand: the strand's node count rounded up to a power of two.
    static inline const int NEAREST_POW = engine::ShaderProperty::id("nearestPow");
    /// Nodes per strand.
    static inline const int STRAND_POINTS_COUNT = engine::ShaderProperty::id("strandPointsCount");
    /// Strands of the layer being stepped (the last thread group reaches past them).
    static inline const int LAYER_STRANDS_COUNT = engine::ShaderProperty::id("layerStrandsCount");
    /// Simulation level of detail: every k-th strand of the layer is simulated, the others follow it.
    static inline const int GUIDE_STRIDE = engine::ShaderProperty::id("guideStride");
};

} // namespace PlumoGroomingTool
