#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/gpu/ComputeBuffer.h"
#include "engine/math/Geometry.h"

#include <memory>

namespace engine {
class Renderer;
}

namespace PlumoGroomingTool {

class MeshBaker;
class SDFColliderCommon;
class VerletSimulationSettings;

/// A mesh the fur collides with: while playing, it bakes its own mesh at the start of every rendered frame
/// and keeps a signed distance field of it, built anew when the mesh deformed beyond the field's tolerance
/// (`SDFColliderCommon::updateSDF`; moving the object as a whole moves the field with it), once only when
/// `isStatic`. After their simulation step fur and curve-hair renderers ask it to push their nodes out
/// (`collideWith`).
class SDFCollider : public engine::Component {
public:
    /// The distance field; exists while the component is active in play mode.
    std::shared_ptr<SDFColliderCommon> sdfColliderCommon;
    /// Resolution, padding and margin of the field; default settings are made when none are set.
    std::shared_ptr<VerletSimulationSettings> verletSimulationSettings;
    /// Baker of this object's mesh.
    std::shared_ptr<MeshBaker> meshBaker;
    /// Build the field once only.
    bool isStatic = false;
    /// True until the field was built after the last `initialize`.
    bool isFirst = true;
    /// This object's renderer, whose bounds place the field.
    engine::Ref<engine::Renderer> currentRenderer;
    /// The bounds of the last fur that asked to collide, one unit larger on every side.
    engine::Bounds collideBounds;

    /// Remembers the renderer; while playing, initialises and subscribes `updateSDF` to the begin-frame and
    /// camera pre-render events.
    void onEnable() override;
    /// While playing: clears the resources; unsubscribes both events.
    void onDisable() override;

    /// Makes the baker (with a private copy of "MeshBaker"), default settings when none are set, and the
    /// distance field.
    void initialize();
    /// Bakes the mesh and brings the field up to date (`SDFColliderCommon::updateSDF`), unless static and
    /// built already, unsupported, or inactive.
    void updateSDF();
    /// Pushes the nodes of a fur or curve-hair renderer whose bounds come within one unit of this collider's
    /// renderer out of the field, with their vertices in `furMeshBuffer`.
    void collideWith(const engine::ComputeBuffer& nodesBuffer, const engine::Bounds& furOrHairRendererBounds,
                     const engine::ComputeBuffer& furMeshBuffer, int vertexBufferStride);
    /// While playing: `clearResources` then `initialize`.
    void recreateSDF();
    /// Disposes the baker and the field and drops both.
    void clearResources();

private:
    int beginFrameSubscription_ = 0;
    int cameraSubscription_ = 0;
};

} // namespace PlumoGroomingTool
