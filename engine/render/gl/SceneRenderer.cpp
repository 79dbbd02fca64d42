/*
 * Turns one camera's view into GL draw calls. Each draw gathers visible submeshes and queued
 * indirect draws into one list, sorts it by queue and distance, then issues the items one by one
 * and finishes with the particles. Camera and light values are computed once per draw and uploaded
 * whenever the program changes between items. Blending, depth writes and culling are GL state that
 * outlives an item, so they are set again for each one. The destination framebuffer must be bound
 * beforehand, since its sample count decides how fur edges are drawn.
 */
#include "engine/render/gl/SceneRenderer.h"

#include "engine/core/Find.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/gl/BuiltinShaders.h"
#include "engine/render/gl/Graphics.h"
#include "engine/render/gl/Light.h"

#include <algorithm>
#include <array>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <initializer_list>
#include <string_view>

namespace engine {
namespace {

/// Queues above this are blended and drawn back to front.
constexpr int kLastOpaqueQueue = 2500;

// The first name the material has wins, even when its texture is null; later names are tried only
// if the property itself is absent. Null is also the result when no name matches.
std::shared_ptr<Texture2D> firstTexture(const Material& material,
                                        std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        if (material.hasProperty(name)) {
            return material.getTexture(name);
        }
    }
    return nullptr;
}

// Same lookup order as firstTexture, with opaque white as the fallback so that a multiplied tint
// changes nothing.
glm::vec4 firstColor(const Material& material, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        if (material.hasProperty(name)) {
            return material.getColor(name);
        }
    }
    return glm::vec4(1.0f);
}

float floatOr(const Material& material, std::string_view name, float fallback) {
    return material.hasProperty(name) ? material.getFloat(name) : fallback;
}

// Blended surfaces are still depth tested but write no depth, so they don't hide blended surfaces
// drawn after them. Opaque ones must turn depth writes back on, because the mask persists from the
// previous item.
void applyBlendMode(BlendMode mode) {
    if (mode == BlendMode::Opaque) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        return;
    }
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    // Colour blends by the blend mode; the target's alpha gathers coverage.
    glBlendFuncSeparate(GL_SRC_ALPHA, mode == BlendMode::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                        GL_ONE_MINUS_SRC_ALPHA);
}

/// The first enabled light on an active object, or null.
const Light* findLight() {
    for (const Light* light : findObjectsOfType<Light>()) {
        if (light->enabled()) {
            return light;
        }
    }
    return nullptr;
}

} // namespace

// Values shared by the items of one draw call. The light colour already includes the intensity,
// and the direction is the one the light travels in.
struct SceneRenderer::View {
    glm::mat4 viewProjection;
    glm::vec3 cameraPosition;
    glm::vec3 lightDirection;
    glm::vec3 lightColor;
};

SceneRenderer::SceneRenderer(ProgramLibrary& programs, GpuBufferCache& buffers, GpuTextureCache& textures,
                             RenderStats& stats)
    : programs_(programs), buffers_(buffers), textures_(textures), stats_(stats),
      particles_(programs, textures, stats) {}

void SceneRenderer::draw(Camera& camera, glm::vec2 targetScale) {
    // The rectangle is in screen pixels: a full 540 x 960 view with a scale of 0.5 becomes 270 x
    // 480 in the target.
    const glm::vec4 rect = camera.pixelRect() * glm::vec4(targetScale, targetScale);
    const glm::ivec4 pixels(glm::round(rect));
    glViewport(pixels.x, pixels.y, pixels.z, pixels.w);
    // glClear ignores the viewport but obeys the scissor, so without it a camera covering part of
    // the target would clear the rest as well.
    glEnable(GL_SCISSOR_TEST);
    glScissor(pixels.x, pixels.y, pixels.z, pixels.w);
    // Clearing depth has no effect while depth writes are masked off.
    glDepthMask(GL_TRUE);
    if (camera.clearFlags == CameraClearFlags::SolidColor) {
        glClearColor(camera.clearColor.r, camera.clearColor.g, camera.clearColor.b, camera.clearColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (camera.clearFlags == CameraClearFlags::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    std::vector<DrawItem> items;
    collect(camera, items);
    // The queue decides first, so distance only orders items within one queue. The sort is stable:
    // submeshes of one renderer share a distance and keep their submesh order instead of swapping
    // between frames.
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) {
            return a.queue < b.queue;
        }
        // Opaque surfaces front to back, so the depth test spares the shading of what they hide; blended ones
        // back to front.
        return a.queue > kLastOpaqueQueue ? a.distance > b.distance : a.distance < b.distance;
    });

    // A scene without an enabled light gets a white one shining downwards at a slant, so lit
    // materials don't go black.
    const Light* light = findLight();
    const View view{camera.viewProjectionMatrix(), camera.transform().position(),
                    light ? light->transform().forward() : glm::normalize(glm::vec3(0.3f, -0.8f, 0.5f)),
                    light ? light->color * light->intensity : glm::vec3(1.0f)};
    GLint samples = 0;
    // This queries the framebuffer bound now, so the caller has to bind the target before drawing.
    glGetIntegerv(GL_SAMPLES, &samples);
    multisampled_ = samples > 1;
    glEnable(GL_DEPTH_TEST);
    // Equal depth passes, so a later item with the same geometry can draw over an earlier one.
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW); // front faces wind clockwise
    // Forces the first item to activate its program and upload the view values: another renderer
    // may have changed the active program, and the previous camera's values are still stored in
    // it.
    currentProgram_ = nullptr;
    for (const DrawItem& item : items) {
        drawItem(item, view);
    }
    particles_.draw(camera);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // Blits and clears also obey the scissor, so leaving it on would clip later copies of the
    // frame to this camera's rectangle.
    glDisable(GL_SCISSOR_TEST);
}

void SceneRenderer::collect(const Camera& camera, std::vector<DrawItem>& items) const {
    const glm::vec3 eye = camera.transform().position();
    const auto distance = [&](const Bounds& bounds) {
        const glm::vec3 d = bounds.center - eye;
        // The squared distance sorts in the same order as the real one and saves a square root.
        return glm::dot(d, d);
    };
    for (Renderer* renderer : findObjectsOfType<Renderer>()) {
        if (!renderer->enabled()) {
            continue;
        }
        const Bounds bounds = renderer->bounds();
        std::shared_ptr<Mesh> mesh = renderer->drawMesh();
        if (!mesh || !camera.canSee(bounds, renderer->layer())) {
            continue;
        }
        ComputeBuffer vertices = renderer->drawVertices();
        const auto& materials = renderer->sharedMaterials();
        // Submeshes and materials are paired by index and the surplus of either is ignored: 3
        // submeshes with 2 materials draw the first 2.
        const int count = std::min(mesh->subMeshCount(), static_cast<int>(materials.size()));
        for (int i = 0; i < count; ++i) {
            const SubMeshDescriptor subMesh = mesh->getSubMesh(i);
            // This backend keeps no motion-vector target: motion-vector passes draw nothing.
            if (materials[i] && subMesh.indexCount > 0 &&
                materials[i]->shaderName() != Material::kMotionVectors) {
                items.push_back({materials[i], mesh, vertices, renderer->drawMatrix(), subMesh.indexStart,
                                 subMesh.indexCount, subMesh.baseVertex, 1, materials[i]->renderQueue(),
                                 distance(bounds)});
            }
        }
    }
    for (const Graphics::IndirectDraw& draw : Graphics::queuedIndirectDraws()) {
        if (!camera.canSee(draw.bounds, draw.layer)) {
            continue;
        }
        // Arguments: index count, instance count, start index, base vertex, start instance.
        std::array<std::uint32_t, 5> arguments{};
        // The offset is in bytes while the read counts 32-bit values, so an offset of 20 starts at
        // element 5, the second block of five arguments.
        draw.arguments.getData(std::span(arguments), 0, draw.argumentsOffset / 4, arguments.size());
        if (arguments[0] == 0 || arguments[1] == 0) {
            continue;
        }
        // The model matrix is the identity because a single item covers all instances. The
        // unsigned arguments become signed here; a base vertex too large for int turns negative
        // and is rejected by drawItem.
        items.push_back({draw.material, draw.mesh, draw.mesh->getVertexBuffer(), glm::mat4(1.0f),
                         static_cast<int>(arguments[2]), static_cast<int>(arguments[0]),
                         static_cast<int>(arguments[3]), static_cast<int>(arguments[1]),
                         draw.material->renderQueue(), distance(draw.bounds)});
    }
}

// Draws one item: checks its buffers, picks the program, uploads uniforms and textures, sets the
// fixed state, then issues one instanced call. An item that lacks a buffer, a vertex array or a
// program is skipped without stopping the rest.
void SceneRenderer::drawItem(const DrawItem& item, const View& view) {
    Mesh& mesh = *item.mesh;
    ComputeBuffer indices = mesh.getIndexBuffer();
    if (!indices.isValid() || !item.vertices.isValid()) {
        return; // nothing to draw yet (e.g. a skinned mesh before its first skinning)
    }
    // Capacities are counted in elements, not bytes: a 600-byte buffer of 2-byte indices holds
    // 300, so a start of 290 with a count of 12 is refused. The max keeps an empty vertex layout
    // from dividing by zero.
    const auto indexCapacity = static_cast<long long>(indices.sizeBytes() / indices.stride());
    const auto vertexCapacity =
        static_cast<long long>(item.vertices.sizeBytes() / std::max(mesh.vertexLayout().stride(), 1));
    if (item.indexStart < 0 || item.baseVertex < 0 || item.indexStart + item.indexCount > indexCapacity ||
        item.baseVertex >= vertexCapacity) {
        Log::error(fmt::format("Renderer: the draw of mesh \"{}\" reaches outside its buffers.", mesh.name));
        return;
    }
    const GLuint vertexArray = buffers_.vertexArray(item.vertices, mesh.vertexLayout(), indices);
    const Material& material = *item.material;
    // A lit material on a mesh without normals switches to a separate program, since the usual one
    // would have no normals to light with.
    const bool flat =
        material.shaderName() == Material::kLit && !mesh.vertexLayout().has(VertexAttribute::Normal);
    const GlProgram* program = programs_.get(flat ? kFlatLitProgram : material.shaderName());
    if (vertexArray == 0 || program == nullptr) {
        return;
    }
    if (program != currentProgram_) {
        currentProgram_ = program;
        program->use();
        program->set("uViewProjection", view.viewProjection);
        program->set("uCameraPosition", view.cameraPosition);
        program->set("uLightDirection", view.lightDirection);
        program->set("uLightColor", view.lightColor);
        program->set("uAmbientColor", Light::ambient);
    }
    program->set("uModel", item.model);
    // The inverse transpose keeps normals perpendicular to the surface under non-uniform scale,
    // where the model matrix itself would tilt them.
    program->set("uNormalMatrix", glm::inverseTranspose(item.model));

    const bool fur = program->name() == Material::kFur;
    bool alphaToCoverage = false;
    bool softEdges = false;
    if (fur) {
        textures_.bind(firstTexture(material, {"_StrandTexture"}), 0);
        // The drying fur renderer's colour is "_MainColorTexture", the shaving one's "_ShaveTexture"; the
        // shaving tool stamps its writable mask into "_MainTexture".
        textures_.bind(firstTexture(material, {"_MainColorTexture", "_ShaveTexture", "_MainTex"}), 1);
        const std::shared_ptr<Texture2D> shave = firstTexture(material, {"_MainTexture"});
        textures_.bind(shave, 2);
        program->set("uStrandAtlas", 0);
        program->set("uColorTexture", 1);
        program->set("uShaveTexture", 2);
        program->set("uHasShaveTexture", shave != nullptr ? 1 : 0);
        program->set("uColor", firstColor(material, {"_MainColor", "_Color"}));
        program->set("uSpecular", floatOr(material, "_Specular", 0.35f));
        program->set("uShininess", floatOr(material, "_Shininess", 48.0f));
        // Transparent fur has a much lower default cutoff, 0.02 against 0.15, so its faint edges
        // remain to be blended.
        program->set("uAlphaCutoff", floatOr(material, "_Cutoff", material.isTransparent() ? 0.02f : 0.15f));
        // Opaque fur takes exactly one of these two paths, chosen by the target's sample count;
        // transparent fur takes neither and relies on its blend mode.
        alphaToCoverage = multisampled_ && !material.isTransparent();
        softEdges = !multisampled_ && !material.isTransparent();
        program->set("uDiscards", alphaToCoverage ? 0 : 1);
        program->set("uBlended", material.isTransparent() ? 1 : 0);
        program->set("uStubble", floatOr(material, "_Stubble", 0.2f));
        program->set("uWetness", std::clamp(floatOr(material, "_Wetness", 0.0f), 0.0f, 1.0f));
        program->set("uClumping", std::clamp(floatOr(material, "_Clumping", 0.0f), 0.0f, 1.0f));
    } else {
        textures_.bind(firstTexture(material, {"_BaseMap", "_MainTex"}), 0);
        program->set("uMainTexture", 0);
        program->set("uColor", firstColor(material, {"_BaseColor", "_Color"}));
        program->set("uAlphaCutoff", floatOr(material, "_Cutoff", 0.0f));
    }

    applyBlendMode(material.blendMode);
    // Has to follow applyBlendMode, whose opaque branch turns blending off.
    if (softEdges) {
        // Opaque fur on a one-sample target: it writes depth like an opaque surface and blends its soft
        // edges over what is behind.
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    // Fur cards are flat and seen from both sides, so culling would remove those facing away.
    if (fur || material.doubleSided) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }
    const GLenum type = indices.stride() == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    // GL takes the start as a byte offset into the bound index buffer: index 300 with 2-byte
    // indices is byte 600.
    const auto* offset =
        reinterpret_cast<const void*>(static_cast<std::size_t>(item.indexStart) * indices.stride());
    if (alphaToCoverage) {
        // The fragment's alpha picks the samples it covers; the target keeps an opaque alpha.
        glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        glEnable(GL_SAMPLE_ALPHA_TO_ONE);
    }
    glBindVertexArray(vertexArray);
    glDrawElementsInstancedBaseVertex(GL_TRIANGLES, item.indexCount, type, offset, item.instanceCount,
                                      item.baseVertex);
    // The index buffer binding belongs to the vertex array, so leaving it bound would let a later
    // index buffer bind alter it.
    glBindVertexArray(0);
    // Both switches are global GL state and would otherwise affect the items, particles and UI
    // drawn next.
    if (alphaToCoverage) {
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        glDisable(GL_SAMPLE_ALPHA_TO_ONE);
    }
    // Counts the call once, whatever its instance count.
    ++stats_.drawCalls;
}

} // namespace engine
