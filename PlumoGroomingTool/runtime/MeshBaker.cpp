/*
 * Bakes a mesh's vertices into a GPU buffer of fixed-stride records and finds where a ray hits
 * that mesh. Setup first repairs the mesh and marks its buffers as raw, then binds the output and
 * runs the first bake. Kernel 0 bakes, from either the shared mesh or the skinned renderer's
 * deformed vertices, and kernel 1 tests rays against the baked result. Both kernels take their
 * matrices from the same shader properties, so each dispatch sets them anew. A version number
 * rises when a bake's input differs noticeably from the last recorded one.
 */
#include "PlumoGroomingTool/runtime/MeshBaker.h"

#include "PlumoGroomingTool/Shader/MeshBakerProperty.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/Extensions.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/math/Geometry.h"
#include "engine/math/MathUtils.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/SkinnedMeshRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace PlumoGroomingTool {

namespace {

/// Squared length below which a hit position counts as the zero vector (an empty slot).
constexpr float EMPTY_SLOT_SQUARED_LENGTH = 9.9999994e-11f;

// Comparing squared lengths avoids a root; the limit corresponds to a length of about 0.00001.
bool isEmptySlot(const MeshProperties& hit) {
    return glm::dot(hit.sourceVertex, hit.sourceVertex) < EMPTY_SLOT_SQUARED_LENGTH;
}

} // namespace

// The editor's import repair of meshes whose index format is not 32-bit has nothing to do at run time, so
// `autoFixIndexFormat` changes nothing here.
MeshBaker::MeshBaker(engine::GameObject& source, std::shared_ptr<engine::ComputeShader> shader,
                     [[maybe_unused]] bool autoFixIndexFormat)
    : sourceTransform(source.transform()) {
    engine::MeshFilter* filter = source.getComponent<engine::MeshFilter>();
    skinnedMeshRenderer = source.getComponent<engine::SkinnedMeshRenderer>();
    // A mesh filter takes precedence as the mesh source, but the skinned renderer, if present,
    // stays stored.
    if (filter != nullptr) {
        sourceMesh = filter->sharedMesh();
    } else if (skinnedMeshRenderer) {
        sourceMesh = skinnedMeshRenderer->sharedMesh();
    }
    // Must precede `getIndexBuffer`: it may rewrite the indices as 32-bit and adds the raw target.
    // Without a mesh it returns before storing the shader, so the bindings below are skipped.
    setupBaker(std::move(shader));
    getIndexBuffer();
    rayCastHitsBuffer = engine::ComputeBuffer(RAY_CAST_CAPACITY, static_cast<std::size_t>(stride),
                                              engine::ComputeBufferType::Append);
    if (computeShader) {
        computeShader->setBuffer(1, MeshBakerProperty::BAKED_MESH, bakedMesh);
        computeShader->setBuffer(1, ShaderID::MESH_INDEX_BUFFER, indexBuffer);
        computeShader->setBuffer(1, MeshBakerProperty::RAY_CAST_HITS, rayCastHitsBuffer);
    }
}

MeshBaker::MeshBaker(std::shared_ptr<engine::Mesh> source, std::shared_ptr<engine::ComputeShader> shader,
                     int meshStride)
    : sourceMesh(std::move(source)), stride(meshStride) {
    // With no source transform and no hit buffer, this baker works in the mesh's own space and
    // `rayCast` returns nothing.
    setupBaker(std::move(shader));
}

void MeshBaker::setupBaker(std::shared_ptr<engine::ComputeShader> shader) {
    if (!sourceMesh) {
        return;
    }
    // The repairs below change the shared mesh itself, so its other users see them too.
    engine::Mesh& mesh = *sourceMesh;
    setIndexFormat32(mesh);
    if (mesh.normals().empty()) {
        engine::Log::info("Plumo: Source mesh was missing normal. Recalculating and adding Normals.");
        mesh.recalculateNormals();
    }
    if (mesh.uv(0).empty()) {
        engine::Log::info("Plumo: Source mesh was missing UVs. Recalculating and adding UVs.");
        mesh.setUVs(0, std::vector<glm::vec2>(static_cast<std::size_t>(mesh.vertexCount()), glm::vec2(0.0f)));
    }
    // Tangents come last because they are derived from normals and texture coordinates, which are
    // filled in above.
    if (mesh.tangents().empty()) {
        engine::Log::info("Plumo: Source mesh was missing normal. Recalculating and adding Tangents.");
        mesh.recalculateTangents();
    }
    // The raw flag is OR-ed in so that existing buffer uses are kept. It goes on whichever object
    // supplies the vertices of a normal bake.
    if (engine::SkinnedMeshRenderer* skinned = skinnedMeshRenderer.get()) {
        skinned->setVertexBufferTarget(skinned->vertexBufferTarget() | engine::ComputeBufferType::Raw);
    } else {
        mesh.setVertexBufferTarget(mesh.vertexBufferTarget() | engine::ComputeBufferType::Raw);
    }
    mesh.setIndexBufferTarget(mesh.indexBufferTarget() | engine::ComputeBufferType::Raw);

    computeShader = std::move(shader);
    bakedMesh =
        engine::ComputeBuffer(static_cast<std::size_t>(mesh.vertexCount()), static_cast<std::size_t>(stride));
    if (computeShader) {
        computeShader->setBuffer(0, MeshBakerProperty::BAKED_MESH, bakedMesh);
    }
    // Runs after the output buffer is bound, so `bakedMesh` can be filled as soon as setup ends.
    bakeMesh(false);
}

void MeshBaker::setIndexFormat32(engine::Mesh& mesh) {
    if (mesh.indexFormat() == engine::IndexFormat::UInt32) {
        return;
    }
    engine::Log::info(
        "Plumo automatically changed the Mesh index format to 32. This may force only one "
        "Material on your Mesh. To avoid this from happening. Please change the import settings "
        "of your asset to index format 32.");
    // The indices are copied out before the format switch and written back afterwards as a single
    // list.
    const std::vector<int> indices = mesh.triangles();
    mesh.setIndexFormat(engine::IndexFormat::UInt32);
    mesh.setTriangles(indices);
}

bool MeshBaker::bakeMesh(bool isCreateMeshPass) {
    if (!sourceMesh || !computeShader) {
        return false;
    }
    // An export pass reads the undeformed shared mesh even when a skinned renderer exists.
    const bool useMeshVertices = !skinnedMeshRenderer || isCreateMeshPass;
    engine::ComputeBuffer source =
        useMeshVertices ? sourceMesh->getVertexBuffer(0) : skinnedMeshRenderer->getVertexBuffer();
    // Nothing is dispatched without a source buffer, and `bakedMesh` keeps its earlier contents.
    if (!source.isValid()) {
        return false;
    }
    computeShader->setBuffer(0, MeshBakerProperty::SOURCE_MESH_DATA, source);
    computeShader->setInt(ShaderID::VERTEX_BUFFER_STRIDE, sourceMesh->getVertexBufferStride(0));

    glm::mat4 transform = indentity;
    glm::mat4 rotation = indentity;
    if (useMeshVertices) {
        computeShader->disableKeyword(ShaderID::IS_SKINNED_MESH);
    } else if (const engine::Transform* rootBone = skinnedMeshRenderer->rootBone.get()) {
        // Read right to left: from the root bone's unscaled frame to world space, then into the
        // source object's local space.
        transform =
            getSourceMatrix() * createTransAndRotationMatrix(rootBone->localToWorldMatrix(), glm::vec3(1.0f));
        // Rebuilds a pure rotation from the forward (column 2) and up (column 1) axes, leaving out
        // translation and scale.
        rotation = glm::mat4_cast(engine::lookRotation(glm::vec3(transform[2]), glm::vec3(transform[1])));
    }
    computeShader->setMatrix(MeshBakerProperty::TRANSFORM_MATRIX, transform);
    computeShader->setMatrix(MeshBakerProperty::ROTATION_MATRIX, rotation);
    computeShader->setInt(MeshBakerProperty::VERTICES_COUNT, sourceMesh->vertexCount());
    computeShader->dispatch(0, CSThread::toCsGroups(sourceMesh->vertexCount()), 1, 1);
    noteBake(!useMeshVertices);
    // The source handle goes out of scope here; the binding keeps the buffer alive until the next bake.
    return true;
}

// Flattens the pose into floats and raises `deformationVersion_` only if it moved. Two bones and
// three blend shapes give 2 × 16 + 3 = 35 values.
void MeshBaker::noteBake(bool skinnedPose) {
    std::vector<float> pose;
    if (skinnedPose) {
        const glm::mat4 toObject = getSourceMatrix();
        for (const auto& bone : skinnedMeshRenderer->bones) {
            // Bones are taken relative to the source object, so moving object and skeleton
            // together is not a deformation. A missing bone adds zeros to keep the later values in
            // position.
            const glm::mat4 m = bone ? toObject * bone->localToWorldMatrix() : glm::mat4(0.0f);
            pose.insert(pose.end(), &m[0][0], &m[0][0] + 16);
        }
        for (std::size_t s = 0; s < sourceMesh->blendShapes().size(); ++s) {
            pose.push_back(skinnedMeshRenderer->getBlendShapeWeight(static_cast<int>(s)));
        }
    }
    // The tolerance is relative above 1 and absolute below: 0.002 for a value of 200, 0.00001 for
    // 0.5.
    const auto moved = [](float a, float b) { return std::abs(a - b) > 1e-5f * std::max(1.0f, std::abs(a)); };
    // The size test must come before `equal`, which reads as many elements of `bakedPose_` as
    // `pose` holds.
    const bool changed = deformationVersion_ == 0 || sourceMesh->version() != bakedMeshVersion_ ||
                         skinnedPose != bakedSkinnedPose_ || pose.size() != bakedPose_.size() ||
                         !std::equal(pose.begin(), pose.end(), bakedPose_.begin(),
                                     [&](float a, float b) { return !moved(a, b); });
    // The stored pose is replaced only on a change, so slow drift adds up against it until it
    // exceeds the tolerance.
    if (changed) {
        ++deformationVersion_;
        bakedMeshVersion_ = sourceMesh->version();
        bakedSkinnedPose_ = skinnedPose;
        bakedPose_ = std::move(pose);
    }
}

bool MeshBaker::bakeSkinnedMesh(bool isCreateMeshPass) {
    // A static mesh needs no repeated bake: it keeps the one from setup unless an export asks for
    // another.
    if (skinnedMeshRenderer || isCreateMeshPass) {
        return bakeMesh(isCreateMeshPass);
    }
    return false;
}

glm::mat4 MeshBaker::getSourceMatrix() const {
    return sourceTransform ? sourceTransform->worldToLocalMatrix() : indentity;
}

glm::mat4 MeshBaker::createTransAndRotationMatrix(const glm::mat4& inMatrix,
                                                  const glm::vec3& transformLossyScale) {
    return Extensions::createTransAndRotationMatrix(inMatrix, transformLossyScale);
}

bool MeshBaker::isSkinnedMesh() const {
    // Stricter than testing the renderer alone: without a root bone, `bakeMesh` still reads
    // skinned vertices but uses identity matrices.
    return skinnedMeshRenderer && skinnedMeshRenderer->rootBone;
}

glm::vec3 MeshBaker::getObjectPosition() const {
    if (isSkinnedMesh()) {
        return skinnedMeshRenderer->rootBone->position();
    }
    return sourceTransform ? sourceTransform->position() : zero;
}

engine::ComputeBuffer MeshBaker::getIndexBuffer() {
    // The handle is fetched once and cached; after `dispose` the next call fetches it again.
    if (!indexBuffer.isValid() && sourceMesh) {
        indexBuffer = sourceMesh->getIndexBuffer();
    }
    return indexBuffer;
}

std::optional<MeshProperties> MeshBaker::rayCast(const engine::Ray& worldRay) {
    if (!sourceMesh || !computeShader || !rayCastHitsBuffer.isValid() || !sourceTransform) {
        return std::nullopt;
    }
    std::array<MeshProperties, RAY_CAST_READ_COUNT> hits{};
    // Local-to-world matrices put the mesh in the same space as the world ray.
    computeShader->setMatrix(MeshBakerProperty::TRANSFORM_MATRIX, sourceTransform->localToWorldMatrix());
    computeShader->setMatrix(MeshBakerProperty::ROTATION_MATRIX, glm::mat4_cast(sourceTransform->rotation()));
    computeShader->setVector(MeshBakerProperty::ORIGIN, glm::vec4(worldRay.origin, 0.0f));
    computeShader->setVector(MeshBakerProperty::DIRECTION, glm::vec4(worldRay.direction, 0.0f));
    // Resetting the counter makes hits append from slot 0, and uploading zeros clears old hits, so
    // unused slots read as empty.
    rayCastHitsBuffer.setCounterValue(0);
    rayCastHitsBuffer.setData(hits);
    // Three indices per triangle: 36 indices give 12 triangles to test.
    const int triangles = static_cast<int>(static_cast<float>(sourceMesh->indexCount()) / 3.0f);
    computeShader->dispatch(1, CSThread::toCsGroupsEditor(triangles), 1, 1);
    rayCastHitsBuffer.getData(hits);
    return getClosestHit(worldRay.origin, hits);
}

std::optional<MeshProperties> MeshBaker::getClosestHit(const glm::vec3& worldRayOrigin,
                                                       std::span<const MeshProperties> hits) {
    // Hits fill the slots from the front, so an empty first slot means the ray hit nothing.
    if (hits.empty() || isEmptySlot(hits[0])) {
        return std::nullopt;
    }
    const MeshProperties* best = &hits[0];
    float bestDistance = glm::distance(worldRayOrigin, best->sourceVertex);
    for (const MeshProperties& hit : hits.first(std::min<std::size_t>(hits.size(), RAY_CAST_READ_COUNT))) {
        if (isEmptySlot(hit)) {
            continue;
        }
        const float distance = glm::distance(worldRayOrigin, hit.sourceVertex);
        // The strict comparison keeps the earlier hit on a tie: distances 5, 2, 2 return the
        // second.
        if (distance < bestDistance) {
            best = &hit;
            bestDistance = distance;
        }
    }
    return *best;
}

// Mesh and shader references stay; `rayCast` returns nothing afterwards because its hit buffer is
// gone.
void MeshBaker::dispose() {
    bakedMesh.release();
    // The index buffer belongs to the mesh, which still draws with it: only the handle is dropped.
    indexBuffer = {};
    rayCastHitsBuffer.release();
}

} // namespace PlumoGroomingTool
