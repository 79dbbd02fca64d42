#pragma once

#include "engine/render/gl/GpuBufferCache.h"
#include "engine/render/gl/GpuTextureCache.h"
#include "engine/render/gl/ProgramLibrary.h"
#include "engine/render/gl/RenderStats.h"
#include "engine/render/gl/RenderTarget.h"
#include "engine/render/gl/SceneRenderer.h"
#include "engine/render/gl/UiRenderer.h"

#include <glm/vec2.hpp>
#include <optional>

namespace engine {

class Camera;

/// Builds each frame in the offscreen target: the cameras the render pipeline hands over, then the UI.
/// Owns every GL resource of the renderer; needs the GL context for its whole life.
class FrameRenderer {
public:
    /// A renderer of frames of `size` pixels with `samples` samples per pixel, whose cameras draw at
    /// `renderScale` of that size (clamped to 0.25..1; see `RenderSystemConfig::renderScale`).
    FrameRenderer(glm::ivec2 size, int samples, float renderScale = 1.0f);

    /// Draws one camera; the first call of a frame starts the frame at `size` pixels.
    void drawCamera(Camera& camera, glm::ivec2 size);
    /// Draws the UI and ends the frame (started here when no camera drew).
    void finishFrame(glm::ivec2 size);

    /// The finished frame (full size, one sample per pixel when the 3D view is scaled).
    const RenderTarget& target() const { return target_; }
    /// True once a frame was finished.
    bool hasFrame() const { return hasFrame_; }
    RenderStats& stats() { return stats_; }

private:
    /// Starts a frame unless one is under way: sizes the targets and the screen, clears to black.
    void beginFrame(glm::ivec2 size);
    /// Size of the 3D view's target for a frame of `size`.
    glm::ivec2 sceneSize(glm::ivec2 size) const;

    float renderScale_;
    RenderTarget target_;
    /// The cameras' target when the 3D view is scaled, else empty (they draw into `target_`).
    std::optional<RenderTarget> sceneTarget_;
    RenderStats stats_;
    ProgramLibrary programs_;
    GpuBufferCache buffers_{stats_};
    GpuTextureCache textures_{stats_};
    SceneRenderer scene_{programs_, buffers_, textures_, stats_};
    UiRenderer ui_{programs_, textures_, stats_};
    bool inFrame_ = false;
    bool hasFrame_ = false;
};

} // namespace engine
