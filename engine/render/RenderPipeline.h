#pragma once

#include "engine/core/Event.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Camera;

/// The order of one rendered frame, and the events other systems hook into it.
///
/// Once per frame, in the frame loop's Render phase (`install` adds the hook; cameras, renderers and
/// `setBackend` install it), `renderFrame` runs:
/// 1. every enabled renderer on an active object prepares (`Renderer::prepareFrame`: skinned renderers skin),
///    then every renderer's `isVisible` is updated against the cameras;
/// 2. under a scriptable pipeline, `beginFrameRendering` with the cameras;
/// 3. for each camera of `Camera::allCameras()` still enabled: it becomes `Camera::current()`; under the
///    built-in pipeline, `cameraPreRender` with it; then the backend draws it;
/// 4. `Camera::current()` is cleared and the backend finishes the frame (UI, present or capture).
/// The built-in pipeline is active unless a scriptable pipeline is selected. The built-in pipeline raises
/// only the per-camera event and a scriptable one only the begin-frame event, so a system that subscribes to
/// both runs once per frame under either.
class RenderPipeline {
public:
    /// What draws: the GL backend sets it; without one, frames run their events and draw nothing.
    struct Backend {
        std::function<void(Camera&)> drawCamera;
        std::function<void()> finishFrame;
    };

    static Event<const std::vector<Camera*>&>& beginFrameRendering();
    static Event<Camera&>& cameraPreRender();

    /// Type name of the active scriptable pipeline's settings asset; empty for the built-in pipeline.
    static const std::string& pipelineAssetTypeName();
    /// Selects a scriptable pipeline by its asset type name ("" selects the built-in pipeline again).
    static void setPipelineAssetTypeName(std::string typeName);
    static bool isBuiltIn() { return pipelineAssetTypeName().empty(); }

    /// Sets what draws (and installs the frame hook).
    static void setBackend(Backend backend);
    /// Adds the Render-phase hook that runs `renderFrame` (once per program; later calls do nothing).
    static void install();
    /// Renders one frame as described above.
    static void renderFrame();
};

} // namespace engine
