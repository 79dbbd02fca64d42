#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"

#include <optional>
#include <vector>

namespace engine {

/// Draws a mesh deformed by blend shapes and bones. Once per rendered frame (from `RenderPipeline`, before
/// any camera or fur work) and on demand (`skin`), it evaluates the pose on the CPU: first the blend shapes
/// at their weights, then linear blend skinning, vertex = Σ weight × (bone's local-to-world × bind pose) ×
/// vertex, for positions, normals and tangents. The result goes into an output vertex buffer with the mesh's
/// vertex layout and stride (the other attributes copied from the mesh), which is what is drawn and what the
/// fur baker reads.
///
/// The output lies in the skinning space: the root bone's position and rotation (no scale; the rotation is
/// the look rotation of its local-to-world matrix's z and y columns) when there is a root bone, else the
/// renderer object's local space. `skinningSpaceToWorld()` carries it to world space. A vertex whose bones
/// are missing (no bone, a destroyed one or one without a bind pose) or whose weights are all 0 follows the
/// renderer's transform, as does every vertex of a mesh without bone weights.
///
/// When it is not `updateWhenOffscreen`, a renderer that no camera sees is not skinned; its bounds are
/// `localBounds` in skinning space. With `updateWhenOffscreen` it is skinned every frame and its bounds
/// follow the skinned vertices.
class SkinnedMeshRenderer final : public Renderer {
public:
    const std::shared_ptr<Mesh>& sharedMesh() const { return sharedMesh_; }
    /// A new mesh resets the blend-shape weights to 0.
    void setSharedMesh(std::shared_ptr<Mesh> mesh);

    /// The bones the mesh's bone indices refer to (index i = bind pose i).
    std::vector<Ref<Transform>> bones;
    Ref<Transform> rootBone;
    bool updateWhenOffscreen = false;

    /// Bounds of the pose in skinning space: the value set, else the mesh's bounds.
    Bounds localBounds() const;
    void setLocalBounds(const Bounds& bounds) { localBounds_ = bounds; }

    /// Weight of a blend shape of the mesh, by index; 100 is the shape in full. An index out of range logs
    /// an error (and reads 0).
    float getBlendShapeWeight(int index) const;
    void setBlendShapeWeight(int index, float weight);

    /// Usage flags of the output vertex buffer (`Vertex` is always among them); added to the live buffer.
    ComputeBufferType vertexBufferTarget() const { return vertexBufferTarget_; }
    void setVertexBufferTarget(ComputeBufferType flags);
    /// The skinned output vertex buffer; not valid before the first skinning.
    ComputeBuffer getVertexBuffer() const { return output_; }
    /// Bounds of the last skinned pose in skinning space; none before the first skinning.
    const std::optional<Bounds>& skinnedBounds() const { return skinnedBounds_; }
    /// From skinning space (the output's space) to world space.
    glm::mat4 skinningSpaceToWorld() const;

    /// Skins the current pose into the output buffer now; false (nothing done) without a mesh or vertices.
    bool skin();
    /// Skins now and writes the pose into `mesh` as a static mesh in this renderer object's local space:
    /// positions, normals, tangents, colours, UV sets, index format and sub-meshes (no bones or blend
    /// shapes). False, with an error, when there is nothing to skin.
    bool bakeMesh(Mesh& mesh);

    std::shared_ptr<Mesh> drawMesh() const override { return sharedMesh_; }
    ComputeBuffer drawVertices() override { return output_; }
    glm::mat4 drawMatrix() const override { return skinningSpaceToWorld(); }
    /// Skins when `updateWhenOffscreen` is set or a camera sees the renderer's bounds.
    void prepareFrame(const std::vector<Camera*>& cameras) override;

protected:
    Bounds computeBounds() const override;

private:
    void writeOutput();

    std::shared_ptr<Mesh> sharedMesh_;
    std::vector<float> blendShapeWeights_;
    std::optional<Bounds> localBounds_;
    ComputeBuffer output_;
    ComputeBufferType vertexBufferTarget_ = ComputeBufferType::Vertex;
    std::optional<std::uint64_t> packedVersion_; // mesh version whose other attributes are in output_
    // The last pose, in skinning space.
    std::vector<glm::vec3> positions_;
    std::vector<glm::vec3> normals_;
    std::vector<glm::vec4> tangents_;
    std::optional<Bounds> skinnedBounds_;
    bool reportedMissingBones_ = false;
};

} // namespace engine
