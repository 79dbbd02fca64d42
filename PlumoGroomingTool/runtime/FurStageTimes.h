#pragma once

#include <chrono>

namespace PlumoGroomingTool {

/// Wall-clock milliseconds of each stage of one fur update, measured around the stage's dispatches (each
/// dispatch returns when its invocations are done, so the times are the stages' own).
struct FurStageTimes {
    double bake = 0.0;          ///< the source-mesh bake
    double distanceField = 0.0; ///< the source mesh's signed distance field
    double clumps = 0.0;        ///< the clump guides
    double strands = 0.0;       ///< the strand kernel of every layer
    double verlet = 0.0;        ///< the simulation step and the collisions with other meshes
    double culling = 0.0;       ///< frustum culling, level of detail and the camera distances
    double sort = 0.0;          ///< the far-to-near sort and the index assembly
    double readback = 0.0;      ///< the visible-triangle count read back for the frame's draw arguments

    /// Adds the milliseconds since `start` to `stage`.
    static void addSince(double& stage, std::chrono::steady_clock::time_point start) {
        stage += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
};

} // namespace PlumoGroomingTool
