#pragma once

namespace PlumoGroomingTool {

class FurRenderer;
class MeshBaker;

/// The fixed diagnostic messages of the fur system.
class ErrorLogger {
public:
    /// Informational: not every collider slot of a curve-hair renderer is assigned.
    static void logNoColliders();
    /// Warning about the authoring component left in a build (raised only by editor tooling).
    static void logRemoveFurCreator();
    /// Informational: an imported curve file held no curves (raised only by editor tooling).
    static void logNoCurvesFound();
    /// Error, only while the application is playing: the fur renderer found no camera.
    static void logNoCamera();
    /// Editor-only hint; nothing at run time.
    static void logMeshDistortionUponBuilds() {}
    /// Editor-only check of the skinning setup; nothing at run time.
    static void checkGpuSkinning(const MeshBaker&, const FurRenderer&) {}
};

} // namespace PlumoGroomingTool
