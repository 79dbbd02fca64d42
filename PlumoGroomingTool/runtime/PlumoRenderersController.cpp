/*
 * Builds the fur mesh and the scene objects that draw it, refreshes them each frame, and tears
 * them down. Creation zero-fills the mesh, exposes its vertex buffer to the kernels and hangs the
 * mesh on a fur object and, outside the universal pipeline, on a second object for motion vectors.
 * The per-frame set-up then works through the stored references, so it does nothing until creation
 * has filled them. Both objects share one mesh, and because its vertices are written in world
 * space, both stay at the identity transform.
 */
#include "PlumoGroomingTool/runtime/PlumoRenderersController.h"

#include "PlumoGroomingTool/Shader/CardBound.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

#include <string>
#include <vector>

namespace PlumoGroomingTool {

// The engine has no editor hierarchy and never saves scenes, so the fur objects and the fur mesh need no
// "hidden" or "not saved" marks; nothing else looks them up. There is no ray-tracing device either, so the
// high-definition ray-tracing mode has nothing to switch.

void PlumoRenderersController::createRendererObject([[maybe_unused]] bool isHdrp, bool isUrp,
                                                    std::shared_ptr<engine::Material> motionVectorMaterial,
                                                    int verticesCount, std::span<const int> triangleIndices) {
    // The mesh must exist first, because setupRenderer hands hairMesh to each object's filter.
    hairMesh = createFurMesh(verticesCount, triangleIndices);

    engine::GameObject& furObject = keepOrCreate(hairMeshRendererObject);
    hairMeshRendererObject = furObject;
    engine::MeshRenderer& furRenderer = getMeshRenderer(furObject);
    furRenderer.motionVectorGenerationMode = engine::MotionVectorGenerationMode::Camera;
    hairMeshMeshRenderer = furRenderer;
    setupRenderer(furObject, "FurRenderer");
    // The universal pipeline stops here, so the motion-vector references keep whatever they held
    // and motionVectorMaterial goes unused.
    if (isUrp) {
        return;
    }

    engine::GameObject& motionObject = keepOrCreate(motionVectorRendererObject);
    motionVectorRendererObject = motionObject;
    engine::MeshRenderer& motionRenderer = getMeshRenderer(motionObject);
    motionRenderer.motionVectorGenerationMode = engine::MotionVectorGenerationMode::Object;
    motionRenderer.setSharedMaterial(std::move(motionVectorMaterial));
    motionVectorMeshRenderer = motionRenderer;
    setupRenderer(motionObject, "MotionVectorRenderer");
}

std::shared_ptr<engine::Mesh> PlumoRenderersController::createFurMesh(int verticesCount,
                                                                      std::span<const int> triangleIndices) {
    // An existing mesh is refilled instead of replaced, so filters that already point to it stay
    // valid.
    if (!hairMesh) {
        hairMesh = std::make_shared<engine::Mesh>();
    }
    engine::Mesh& mesh = *hairMesh;
    // Clearing first keeps old triangles from indexing past the end of a smaller new vertex set.
    mesh.clear();
    // 16-bit indices reach only 65,536 vertices, which a mesh of many strand cards can exceed.
    mesh.setIndexFormat(engine::IndexFormat::UInt32);
    // A negative count is treated as 0 before the cast, which would otherwise turn it into a huge
    // size.
    const auto count = static_cast<std::size_t>(std::max(verticesCount, 0));
    // Every attribute is set, though only to zeros, because that fixes the stream layout the
    // kernels write: 12 + 12 + 16 + 16 + 4 × 8 = 88 bytes per vertex, the size of MeshBufferData.
    mesh.setVertices(std::vector<glm::vec3>(count));
    mesh.setNormals(std::vector<glm::vec3>(count));
    mesh.setTangents(std::vector<glm::vec4>(count));
    mesh.setColors(std::vector<glm::vec4>(count));
    for (int channel = 0; channel < engine::Mesh::kUVChannels; ++channel) {
        mesh.setUVs(channel, std::vector<glm::vec2>(count));
    }
    mesh.setTriangles(triangleIndices);
    // Raw is ORed in so that usages already set on the buffers survive, and it is set before the
    // vertex buffer is fetched below.
    mesh.setVertexBufferTarget(mesh.vertexBufferTarget() | engine::ComputeBufferType::Raw);
    mesh.setIndexBufferTarget(mesh.indexBufferTarget() | engine::ComputeBufferType::Raw);
    hairMeshBuffer = mesh.getVertexBuffer(0);
    // The bounds buffer is sized from the same vertex count and starts with value-initialised
    // records, so it has defined contents before any kernel writes it. Changing the vertex count
    // means coming through here again.
    const std::vector<CardBound> unbounded(CardBound::slotsFor(count));
    cardBoundsBuffer = engine::ComputeBuffer(unbounded.size(), sizeof(CardBound));
    cardBoundsBuffer.setData(unbounded);
    return hairMesh;
}

engine::MeshRenderer& PlumoRenderersController::getMeshRenderer(engine::GameObject& object) {
    engine::MeshRenderer* renderer = object.getComponent<engine::MeshRenderer>();
    return renderer != nullptr ? *renderer : object.addComponent<engine::MeshRenderer>();
}

// Reuses a filter the object already has, so repeated creation does not stack components. The
// extension "FurRenderer" gives the name "PlumoRendererFurRenderer".
void PlumoRenderersController::setupRenderer(engine::GameObject& target, std::string_view extensionName) {
    engine::MeshFilter* filter = target.getComponent<engine::MeshFilter>();
    if (filter == nullptr) {
        filter = &target.addComponent<engine::MeshFilter>();
    }
    filter->setSharedMesh(hairMesh);
    target.setName("PlumoRenderer" + std::string(extensionName));
}

void PlumoRenderersController::setupRenderers(bool isCreateMeshPass,
                                              std::shared_ptr<engine::Material> material,
                                              const glm::vec3& position,
                                              const engine::Renderer* currentRenderer, bool isUrp,
                                              bool isMotionVectorsEnabled) {
    engine::MeshRenderer* furRenderer = hairMeshMeshRenderer.get();
    if (isCreateMeshPass || !material || furRenderer == nullptr) {
        return;
    }
    furRenderer->setSharedMaterial(std::move(material));
    // Bounds are set by hand because the vertices uploaded from the CPU are all zero and say
    // nothing about where the kernels place the fur.
    furRenderer->setBounds(calculateBounds(position, currentRenderer));
    engine::GameObject& furObject = furRenderer->gameObject();
    // The quaternion is given w first, so this is the identity rotation. Any other placement would
    // transform the world-space vertices a second time.
    furObject.transform().setPositionAndRotation(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (currentRenderer != nullptr) {
        if (furObject.layer() != currentRenderer->layer()) {
            furObject.setLayer(currentRenderer->layer());
        }
        if (furRenderer->renderingLayerMask != currentRenderer->renderingLayerMask) {
            furRenderer->renderingLayerMask = currentRenderer->renderingLayerMask;
        }
    }
    if (isUrp) {
        return;
    }
    if (engine::MeshRenderer* motionRenderer = motionVectorMeshRenderer.get()) {
        // Copies the box just given to the fur renderer, so both renderers of the shared mesh have
        // the same extent.
        motionRenderer->setBounds(furRenderer->bounds());
        motionRenderer->transform().setPositionAndRotation(glm::vec3(0.0f),
                                                           glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    // The universal pipeline has already returned, so false is the only value possible here.
    setMotionVectorEnabledState(false, isMotionVectorsEnabled);
}

// Tripling the size leaves a margin of one full source size on every side for fur that reaches
// beyond the body: a source of size (1, 2, 1) gives (3, 6, 3) around the same centre.
engine::Bounds PlumoRenderersController::calculateBounds(const glm::vec3& position,
                                                         const engine::Renderer* currentRenderer) {
    if (currentRenderer == nullptr) {
        return {position, glm::vec3(3.0f)};
    }
    const engine::Bounds source = currentRenderer->bounds();
    return {source.center, source.size() * 3.0f};
}

void PlumoRenderersController::setMotionVectorEnabledState(bool isUrp, bool isMotionVectorsEnabled) {
    engine::GameObject* motionObject = motionVectorRendererObject.get();
    // A missing motion-vector object counts as inactive.
    const bool active = motionObject != nullptr && motionObject->activeSelf();
    const bool switchOn = isMotionVectorsEnabled && !(isUrp && active);
    // Returns early when the requested state already holds, so the per-frame call normally changes
    // nothing.
    if ((switchOn && active) || (!isMotionVectorsEnabled && !active)) {
        return;
    }
    if (motionObject != nullptr) {
        motionObject->setActive(switchOn);
    }
    if (engine::MeshRenderer* furRenderer = hairMeshMeshRenderer.get()) {
        furRenderer->motionVectorGenerationMode = switchOn
                                                      ? engine::MotionVectorGenerationMode::Camera
                                                      : engine::MotionVectorGenerationMode::ForceNoMotion;
    }
}

// Call this on a copied controller before destroy, which would otherwise destroy the objects the
// copy still refers to. Afterwards isReady is false and the next creation makes new objects.
void PlumoRenderersController::clearObjects() {
    hairMeshRendererObject.reset();
    motionVectorRendererObject.reset();
    hairMeshMeshRenderer.reset();
    motionVectorMeshRenderer.reset();
}

void PlumoRenderersController::destroy() {
    if (engine::GameObject* furObject = hairMeshRendererObject.get()) {
        engine::Object::destroyImmediate(*furObject);
    }
    if (engine::GameObject* motionObject = motionVectorRendererObject.get()) {
        engine::Object::destroyImmediate(*motionObject);
    }
    // The buffer is released while the mesh it came from is still held, then the handle is
    // replaced by an empty one.
    hairMeshBuffer.release();
    hairMesh.reset();
    hairMeshBuffer = {};
    cardBoundsBuffer.release();
    cardBoundsBuffer = {};
}

// Affects the fur renderer alone; the motion-vector object keeps its state. Without a fur renderer
// the call does nothing.
void PlumoRenderersController::disableRenderer() {
    if (engine::MeshRenderer* renderer = hairMeshMeshRenderer.get()) {
        renderer->setEnabled(false);
    }
}

void PlumoRenderersController::enableRenderer() {
    if (engine::MeshRenderer* renderer = hairMeshMeshRenderer.get()) {
        renderer->setEnabled(true);
    }
}

bool PlumoRenderersController::isReady() const {
    return static_cast<bool>(hairMeshRendererObject);
}

int PlumoRenderersController::getVertexBufferStride() const {
    return hairMesh ? hairMesh->getVertexBufferStride(0) : 0;
}

// Without a fur renderer this returns default-constructed bounds, so callers that need a real box
// should check isReady first.
engine::Bounds PlumoRenderersController::getRendererBounds() const {
    const engine::MeshRenderer* renderer = hairMeshMeshRenderer.get();
    return renderer != nullptr ? renderer->bounds() : engine::Bounds{};
}

engine::GameObject& PlumoRenderersController::keepOrCreate(const engine::Ref<engine::GameObject>& existing) {
    return existing ? *existing : engine::GameObject::create();
}

} // namespace PlumoGroomingTool
