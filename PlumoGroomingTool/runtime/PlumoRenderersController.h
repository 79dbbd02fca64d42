#pragma once

#include "engine/core/Ref.h"
#include "engine/gpu/ComputeBuffer.h"
#include "engine/math/Geometry.h"

#include <glm/glm.hpp>
#include <memory>
#include <span>
#include <string_view>

namespace engine {
class GameObject;
class Material;
class Mesh;
class MeshRenderer;
class Renderer;
} // namespace engine

namespace PlumoGroomingTool {

/// Owns the fur mesh (whose vertex buffer the fur kernels write every frame) and the hidden scene objects
/// that draw it: the fur object and, outside the universal pipeline, a motion-vector object. Made with its
/// fur renderer and living as long as it; the objects and the mesh exist from `createRendererObject` to
/// `destroy`.
class PlumoRenderersController {
public:
    /// The fur object.
    engine::Ref<engine::GameObject> hairMeshRendererObject;
    /// The motion-vector object (none in the universal pipeline).
    engine::Ref<engine::GameObject> motionVectorRendererObject;
    /// Renderer of the fur object.
    engine::Ref<engine::MeshRenderer> hairMeshMeshRenderer;
    /// Renderer of the motion-vector object.
    engine::Ref<engine::MeshRenderer> motionVectorMeshRenderer;
    /// The fur mesh.
    std::shared_ptr<engine::Mesh> hairMesh;
    /// The fur mesh's vertex buffer (stream 0), written by the kernels.
    engine::ComputeBuffer hairMeshBuffer;
    /// One `CardBound` per strand card of the fur mesh, written with the positions, read by the culling.
    engine::ComputeBuffer cardBoundsBuffer;

    /// Makes (or reuses) the fur mesh and the fur object, and outside the universal pipeline the
    /// motion-vector object drawn with `motionVectorMaterial`.
    void createRendererObject(bool isHdrp, bool isUrp, std::shared_ptr<engine::Material> motionVectorMaterial,
                              int verticesCount, std::span<const int> triangleIndices);
    /// The fur mesh (made when there is none): `verticesCount` zeroed vertices with position, normal,
    /// tangent, colour and four UV sets, 32-bit `triangleIndices`, vertex and index buffers readable raw.
    std::shared_ptr<engine::Mesh> createFurMesh(int verticesCount, std::span<const int> triangleIndices);
    /// The object's mesh renderer, added when missing.
    static engine::MeshRenderer& getMeshRenderer(engine::GameObject& object);
    /// Gives `target` a mesh filter of `hairMesh` and names it "PlumoRenderer" + `extensionName`.
    void setupRenderer(engine::GameObject& target, std::string_view extensionName);
    /// Per-frame set-up of the fur renderer: material, bounds, placement at the world origin, layer and
    /// rendering layers of `currentRenderer`, and motion vectors. Skipped in a create-mesh pass, without
    /// material or without fur renderer.
    void setupRenderers(bool isCreateMeshPass, std::shared_ptr<engine::Material> material,
                        const glm::vec3& position, const engine::Renderer* currentRenderer, bool isUrp,
                        bool isMotionVectorsEnabled);
    /// A box of size (3, 3, 3) at `position` without a current renderer; else centred on its bounds, three
    /// times their size.
    static engine::Bounds calculateBounds(const glm::vec3& position, const engine::Renderer* currentRenderer);
    /// Motion vectors on: the motion-vector object active and the fur renderer writing camera motion; off:
    /// the object inactive and the fur renderer writing no motion.
    void setMotionVectorEnabledState(bool isUrp, bool isMotionVectorsEnabled);
    /// Forgets both objects without destroying them (they belong to the object this one was copied from).
    void clearObjects();
    /// Destroys both objects at once, releases the vertex buffer and drops the fur mesh.
    void destroy();
    ///@{
    /// Switches the fur renderer off / on.
    void disableRenderer();
    void enableRenderer();
    ///@}
    /// True when the fur object exists.
    bool isReady() const;
    /// The fur mesh's vertex stride of stream 0, in bytes (0 without a fur mesh).
    int getVertexBufferStride() const;
    /// The current world bounds of the fur renderer.
    engine::Bounds getRendererBounds() const;

private:
    /// `existing` when it is still alive, else a new object.
    static engine::GameObject& keepOrCreate(const engine::Ref<engine::GameObject>& existing);
};

} // namespace PlumoGroomingTool
