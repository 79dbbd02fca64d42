#pragma once

#include "engine/render/gl/GpuTextureCache.h"
#include "engine/render/gl/ProgramLibrary.h"
#include "engine/render/gl/RenderStats.h"
#include "engine/render/gl/StreamingVertexBuffer.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <vector>

namespace engine {

class Camera;
class Texture2D;

/// Draws the live particles of every active particle system as camera-facing quads ("Particles"
/// program): a soft round sprite in each particle's colour, `size` world units across, alpha-blended over
/// the scene without writing depth. Systems on layers outside the camera's culling mask are skipped;
/// particles are drawn from the farthest to the nearest.
class ParticleRenderer {
public:
    ParticleRenderer(ProgramLibrary& programs, GpuTextureCache& textures, RenderStats& stats);

    /// Draws what `camera` sees of the particles into the bound target (viewport already set).
    void draw(const Camera& camera);

private:
    struct Vertex {
        glm::vec3 position;
        glm::vec4 color;
        glm::vec2 uv;
    };

    ProgramLibrary& programs_;
    GpuTextureCache& textures_;
    RenderStats& stats_;
    std::shared_ptr<Texture2D> sprite_;
    StreamingVertexBuffer buffer_;
    std::vector<Vertex> vertices_;
};

} // namespace engine
