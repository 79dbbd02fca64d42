/*
 * Turns the visible particles of all enabled systems into one sorted list of quads and draws them
 * with a single call. `draw` gathers world-space centres, sorts them by depth, expands them along
 * the camera's right and up axes into `vertices_`, and streams that array to the GPU. Blending and
 * depth writes are switched back afterwards for whatever draws next.
 */
#include "engine/render/gl/ParticleRenderer.h"

#include "engine/core/Find.h"
#include "engine/core/GameObject.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <epoxy/gl.h>
#include <glm/common.hpp>

namespace engine {
namespace {

/// A white disc whose alpha falls off smoothly toward its rim.
std::shared_ptr<Texture2D> softDisc(int size) {
    auto texture = std::make_shared<Texture2D>(size, size);
    texture->name = "ParticleSprite";
    texture->wrapMode = TextureWrapMode::Clamp;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Maps pixel centres to -1..1: with size 64, x = 0 gives about -0.98 and x = 63 about
            // 0.98. Alpha is 1 up to radius 0.4 and 0 from radius 1, so the corners are fully
            // transparent.
            const glm::vec2 p = (glm::vec2(x, y) + 0.5f) / float(size) * 2.0f - 1.0f;
            const float alpha = 1.0f - glm::smoothstep(0.4f, 1.0f, glm::length(p));
            texture->setPixel(x, y, {1.0f, 1.0f, 1.0f, alpha});
        }
    }
    texture->apply();
    return texture;
}

} // namespace

ParticleRenderer::ParticleRenderer(ProgramLibrary& programs, GpuTextureCache& textures, RenderStats& stats)
    : programs_(programs), textures_(textures), stats_(stats), sprite_(softDisc(64)),
      buffer_(sizeof(Vertex), {{0, 3, offsetof(Vertex, position)},
                               {3, 4, offsetof(Vertex, color)},
                               {4, 2, offsetof(Vertex, uv)}}) {}

void ParticleRenderer::draw(const Camera& camera) {
    struct Billboard {
        glm::vec3 center;
        float size;
        glm::vec4 color;
        float distance;
    };
    const glm::vec3 eye = camera.transform().position();
    const glm::vec3 forward = camera.transform().forward();
    std::vector<Billboard> billboards;
    for (const ParticleSystem* system : findObjectsOfType<ParticleSystem>()) {
        // Bit n of the culling mask stands for layer n, so a system on layer 5 is drawn only if
        // bit 5 is set.
        if (!system->enabled() || ((camera.cullingMask >> system->gameObject().layer()) & 1u) == 0) {
            continue;
        }
        const glm::mat4 toWorld = system->simulationToWorld();
        for (const Particle& particle : system->particles()) {
            if (particle.color.a <= 0.0f || particle.size <= 0.0f) {
                continue; // leaves the frame as it is
            }
            const glm::vec3 center(toWorld * glm::vec4(particle.position, 1.0f));
            // The distance is the depth along the view direction, not the straight line to the
            // eye: a particle 3 units ahead and 4 to the side gets 3, not 5.
            billboards.push_back({center, particle.size, particle.color, glm::dot(center - eye, forward)});
        }
    }
    if (billboards.empty()) {
        return;
    }
    // Blending depends on order, so nearer particles must come after the ones they cover.
    std::sort(billboards.begin(), billboards.end(),
              [](const Billboard& a, const Billboard& b) { return a.distance > b.distance; });

    const glm::vec3 right = camera.transform().right();
    const glm::vec3 up = camera.transform().up();
    vertices_.clear();
    for (const Billboard& b : billboards) {
        const glm::vec3 r = right * (b.size * 0.5f);
        const glm::vec3 u = up * (b.size * 0.5f);
        const Vertex v00{b.center - r - u, b.color, {0.0f, 0.0f}};
        const Vertex v01{b.center - r + u, b.color, {0.0f, 1.0f}};
        const Vertex v11{b.center + r + u, b.color, {1.0f, 1.0f}};
        const Vertex v10{b.center + r - u, b.color, {1.0f, 0.0f}};
        // Two triangles that share the diagonal from v00 to v11, six vertices per particle because
        // no index buffer is used.
        vertices_.insert(vertices_.end(), {v00, v01, v11, v00, v11, v10});
    }

    const GlProgram* program = programs_.get("Particles");
    if (program == nullptr) {
        return;
    }
    program->use();
    program->set("uViewProjection", camera.viewProjectionMatrix());
    program->set("uColor", glm::vec4(1.0f));
    program->set("uMainTexture", 0);
    textures_.bind(sprite_, 0);
    glEnable(GL_DEPTH_TEST);
    // The depth test still hides particles behind the scene, but without depth writes their
    // transparent rims do not cut out other particles.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up: 0.5 over 0.5 gives 0.5 + 0.5 × 0.5 =
    // 0.75. With the colour factors it would stay at 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    buffer_.drawTriangles(std::as_bytes(std::span(vertices_)));
    ++stats_.drawCalls;
    glDisable(GL_BLEND);
    // `glClear` obeys the depth mask, so leaving it off would keep the next frame's depth clear
    // from working.
    glDepthMask(GL_TRUE);
}

} // namespace engine
