/*
 * Ties a mesh's distance field to the component's life and to the render events. Enabling finds
 * the renderer, makes the baker and the field and subscribes one update to two events; each update
 * bakes first and then refreshes the field from the baked buffers. Collision requests pass through
 * only when the bounds meet.
 */
#include "PlumoGroomingTool/simulation/SDFCollider.h"

#include "PlumoGroomingTool/runtime/MeshBaker.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "PlumoGroomingTool/simulation/SDFColliderCommon.h"
#include "PlumoGroomingTool/simulation/VerletSimulationSettings.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Resources.h"

#include <fmt/format.h>
#include <utility>

namespace PlumoGroomingTool {

void SDFCollider::onEnable() {
    // This comes before `initialize`, which hands the renderer to the distance field.
    currentRenderer = getComponent<engine::Renderer>();
    if (!engine::Application::isPlaying()) {
        return;
    }
    initialize();
    beginFrameSubscription_ = engine::RenderPipeline::beginFrameRendering().subscribe(
        [this](const std::vector<engine::Camera*>&) { updateSDF(); });
    cameraSubscription_ =
        engine::RenderPipeline::cameraPreRender().subscribe([this](engine::Camera&) { updateSDF(); });
}

void SDFCollider::onDisable() {
    if (engine::Application::isPlaying()) {
        clearResources();
    }
    // `std::exchange` leaves 0 in the member, so an id is handed to `unsubscribe` only once.
    engine::RenderPipeline::beginFrameRendering().unsubscribe(std::exchange(beginFrameSubscription_, 0));
    engine::RenderPipeline::cameraPreRender().unsubscribe(std::exchange(cameraSubscription_, 0));
}

void SDFCollider::initialize() {
    // Lets a static collider build again after `recreateSDF`; otherwise `updateSDF` would skip it.
    isFirst = true;
    auto bakerShader = engine::Resources::load<engine::ComputeShader>(ShaderID::MESH_BAKER_CS_NAME);
    if (!bakerShader) {
        engine::Log::error(
            fmt::format("Plumo error: The compute shader \"{}\" is missing; \"{}\" does not collide.",
                        ShaderID::MESH_BAKER_CS_NAME, gameObject().name()));
        return;
    }
    meshBaker = std::make_shared<MeshBaker>(gameObject(), bakerShader->instantiate(), true);
    // `clearResources` keeps these settings, so a later `initialize` uses them again.
    if (!verletSimulationSettings) {
        verletSimulationSettings = std::make_shared<VerletSimulationSettings>();
    }
    sdfColliderCommon =
        std::make_shared<SDFColliderCommon>(currentRenderer, meshBaker, verletSimulationSettings);
}

void SDFCollider::updateSDF() {
    if ((isStatic && !isFirst) || !sdfColliderCommon || !meshBaker ||
        verletSimulationSettings->isUnsupportedSDFPlatform || !isActiveAndEnabled()) {
        return;
    }
    meshBaker->bakeSkinnedMesh(false);
    // The null shader means that no other kernel receives the field here; nodes are pushed out
    // through `collideWith`.
    sdfColliderCommon->updateSDF(transform(), nullptr, 0);
    isFirst = false;
}

void SDFCollider::collideWith(const engine::ComputeBuffer& nodesBuffer,
                              const engine::Bounds& furOrHairRendererBounds,
                              const engine::ComputeBuffer& furMeshBuffer, int vertexBufferStride) {
    // Adding 2 to the full size moves each face out by 1: a width of 4 becomes 6.
    collideBounds =
        engine::Bounds(furOrHairRendererBounds.center, furOrHairRendererBounds.size() + glm::vec3(2.0f));
    if (isActiveAndEnabled() && engine::Application::isPlaying() && sdfColliderCommon && currentRenderer &&
        currentRenderer->bounds().intersects(collideBounds)) {
        sdfColliderCommon->collideWith(nodesBuffer, furMeshBuffer, vertexBufferStride);
    }
}

void SDFCollider::recreateSDF() {
    if (engine::Application::isPlaying()) {
        clearResources();
        initialize();
    }
}

void SDFCollider::clearResources() {
    // Dropping the pointers need not destroy the objects, since the field also holds the baker and
    // both members are public. The explicit `dispose` calls do not wait for the last owner.
    if (meshBaker) {
        meshBaker->dispose();
    }
    if (sdfColliderCommon) {
        sdfColliderCommon->dispose();
    }
    meshBaker.reset();
    sdfColliderCommon.reset();
}

} // namespace PlumoGroomingTool
