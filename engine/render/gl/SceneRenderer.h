#pragma once

#include "engine/gpu/ComputeBuffer.h"
#include "engine/render/gl/GpuBufferCache.h"
#include "engine/render/gl/GpuTextureCache.h"
#include "engine/render/gl/ParticleRenderer.h"
#include "engine/render/gl/ProgramLibrary.h"
#include "engine/render/gl/RenderStats.h"

#include <glm/mat4x4.hpp>
#include <memory>
#include <vector>

namespace engine {

class Camera;
class Material;
class Mesh;
class Texture2D;

/// Draws what one camera sees into the bound target: the renderers of the scene and the queued indirect
/// draws (`Graphics`) whose layer the camera's culling mask has and whose bounds it sees, then the
/// particles. Opaque queues draw first (each front to back), then queues above 2500 (blended) from back to
/// front.
class SceneRenderer {
public:
    SceneRenderer(ProgramLibrary& programs, GpuBufferCache& buffers, GpuTextureCache& textures,
                  RenderStats& stats);

    /// Clears as the camera says and draws its view into its pixel rectangle, scaled by `targetScale` (the
    /// bound target's size over the screen's).
    void draw(Camera& camera, glm::vec2 targetScale = glm::vec2(1.0f));

private:
    struct DrawItem {
        std::shared_ptr<Material> material;
        std::shared_ptr<Mesh> mesh;
        ComputeBuffer vertices;
        glm::mat4 model{1.0f};
        int indexStart = 0;
        int indexCount = 0;
        int baseVertex = 0;
        int instanceCount = 1;
        int queue = 0;
        float distance = 0.0f; ///< squared, from the camera to the bounds' centre
    };
    struct View;

    void collect(const Camera& camera, std::vector<DrawItem>& items) const;
    void drawItem(const DrawItem& item, const View& view);

    ProgramLibrary& programs_;
    GpuBufferCache& buffers_;
    GpuTextureCache& textures_;
    RenderStats& stats_;
    ParticleRenderer particles_;
    /// Whether the target being drawn has several samples per pixel (fur then uses alpha-to-coverage).
    bool multisampled_ = false;
    const GlProgram* currentProgram_ = nullptr;
};

} // namespace engine
