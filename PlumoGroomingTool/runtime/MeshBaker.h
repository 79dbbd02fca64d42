#pragma once

#include "PlumoGroomingTool/runtime/MeshProperties.h"
#include "engine/core/Ref.h"
#include "engine/gpu/ComputeBuffer.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace engine {
class ComputeShader;
class GameObject;
class Mesh;
class SkinnedMeshRenderer;
class Transform;
struct Ray;
} // namespace engine

namespace PlumoGroomingTool {

/// Copies the current vertices of a source mesh, skinned or not, into a compute buffer of fixed-size
/// records ("bakedMesh") that the fur kernels read, and casts rays against the baked mesh with a kernel.
///
/// Built from a scene object, it bakes `MeshProperties` records (position, normal, tangent in the object's
/// local space) of the object's mesh filter mesh or of its skinned renderer's animated output; built from a
/// mesh, it bakes records of the caller's stride with the compute shader given (card meshes use 64-byte
/// records). The owner calls `dispose()` when done.
class MeshBaker {
public:
    /// Record stride of the full card bake.
    static constexpr int FullMeshBufferStride = 64;
    /// Record stride of the plain bake (= `MeshProperties`).
    static constexpr int MeshBufferStride = 40;

    /// A baker over the mesh of `source`: its mesh filter's mesh, else its skinned renderer's. Bakes once and
    /// prepares the ray cast. `autoFixIndexFormat` asks for the editor's import repair of 16-bit meshes.
    MeshBaker(engine::GameObject& source, std::shared_ptr<engine::ComputeShader> computeShader,
              bool autoFixIndexFormat);
    /// A baker over `source` with records of `meshStride` bytes; bakes once. No transform, skinned renderer,
    /// index buffer or ray cast.
    MeshBaker(std::shared_ptr<engine::Mesh> source, std::shared_ptr<engine::ComputeShader> computeShader,
              int meshStride);
    MeshBaker(const MeshBaker&) = delete;
    MeshBaker& operator=(const MeshBaker&) = delete;

    /// The source object's skinned renderer, when it has one.
    engine::Ref<engine::SkinnedMeshRenderer> skinnedMeshRenderer;
    /// One record per source vertex, `stride` bytes each; bound as "bakedMesh".
    engine::ComputeBuffer bakedMesh;
    /// The bake / ray-cast compute shader.
    std::shared_ptr<engine::ComputeShader> computeShader;
    /// The mesh that is baked.
    std::shared_ptr<engine::Mesh> sourceMesh;
    /// The identity matrix.
    glm::mat4 indentity{1.0f};
    /// Record stride of `bakedMesh`.
    int stride = MeshBufferStride;
    /// The source mesh's index buffer, fetched on first use.
    engine::ComputeBuffer indexBuffer;
    /// 10 records of `stride` bytes: ray-cast hits.
    engine::ComputeBuffer rayCastHitsBuffer;
    /// Transform of the source scene object.
    engine::Ref<engine::Transform> sourceTransform;
    /// (0, 0, 0).
    glm::vec3 zero{0.0f};

    /// Repairs the source mesh (32-bit indices, missing normals, UVs and tangents, each with a log line),
    /// makes `bakedMesh` and bakes once. Does nothing without a source mesh.
    void setupBaker(std::shared_ptr<engine::ComputeShader> shader);
    /// Makes `mesh` use 32-bit indices: its whole index list in one sub-mesh, with one log line.
    static void setIndexFormat32(engine::Mesh& mesh);
    /// One bake dispatch; false, keeping the last records, when no source vertex buffer is available.
    bool bakeMesh(bool isCreateMeshPass);
    /// `bakeMesh` for a skinned source or a create-mesh pass; otherwise false without baking.
    bool bakeSkinnedMesh(bool isCreateMeshPass);
    /// The source transform's world-to-local matrix.
    glm::mat4 getSourceMatrix() const;
    /// `inMatrix` without shear and scale: its translation and the look rotation of its columns 2 (forward)
    /// and 1 (up), scaled by `transformLossyScale`.
    static glm::mat4 createTransAndRotationMatrix(const glm::mat4& inMatrix,
                                                  const glm::vec3& transformLossyScale);
    /// True when the source has a skinned renderer with a root bone.
    bool isSkinnedMesh() const;
    /// The root bone's world position for a skinned source, else the source transform's.
    glm::vec3 getObjectPosition() const;
    /// The source mesh's GPU index buffer, fetched once and kept.
    engine::ComputeBuffer getIndexBuffer();
    /// The world-space hit of `worldRay` on the baked mesh nearest to the ray origin, if any. Waits for the
    /// GPU: meant for editing, not for every frame.
    std::optional<MeshProperties> rayCast(const engine::Ray& worldRay);
    /// The hit among the first 6 `hits` nearest to `worldRayOrigin`, skipping empty (zero-position) slots;
    /// the earlier one on equal distance. None when the first slot is empty.
    static std::optional<MeshProperties> getClosestHit(const glm::vec3& worldRayOrigin,
                                                       std::span<const MeshProperties> hits);
    /// Releases `bakedMesh`, `indexBuffer` and `rayCastHitsBuffer`.
    void dispose();
    /// Advances when a bake wrote records that differ from the previous bake's: the first bake, a changed
    /// source mesh, a switch between the mesh and the skinned pose, and a skinned pose that deformed in the
    /// source object's space (a bone moved relative to the object by more than 1e-5 of a matrix element, or
    /// a blend-shape weight changed). Moving the whole object with its rig is no deformation.
    std::uint64_t deformationVersion() const { return deformationVersion_; }
    /// Whether the last bake read the skinned renderer's pose (else the mesh's own vertices).
    bool bakedSkinnedPose() const { return bakedSkinnedPose_; }

private:
    /// Compares what the bake just made with the last bake and advances `deformationVersion_` on a change.
    void noteBake(bool skinnedPose);

    std::uint64_t deformationVersion_ = 0;
    std::uint64_t bakedMeshVersion_ = 0;
    bool bakedSkinnedPose_ = false;
    /// Bone matrices in the source object's space and blend-shape weights of the last skinned bake.
    std::vector<float> bakedPose_;

    /// Hits the ray cast reads back.
    static constexpr int RAY_CAST_READ_COUNT = 6;
    /// Room of `rayCastHitsBuffer`.
    static constexpr int RAY_CAST_CAPACITY = 10;
};

} // namespace PlumoGroomingTool
