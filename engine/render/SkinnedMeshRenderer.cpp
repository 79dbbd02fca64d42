/*
 * Deforms a mesh on the CPU and keeps the result both as arrays and as a vertex buffer.
 * `prepareFrame` decides whether a frame needs the work, `skin` computes the pose into
 * `positions_`, `normals_` and `tangents_`, and `writeOutput` puts them into `output_`. `bakeMesh`
 * runs the same skinning, then carries copies of the arrays into the object's local space. Arrays,
 * buffer and `skinnedBounds_` all lie in skinning space, so whoever reads them needs
 * `skinningSpaceToWorld` for the same pose.
 */
#include "engine/render/SkinnedMeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/math/MathUtils.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {
namespace {

// Leaves a zero vector as it is, where dividing by its length would give NaN.
glm::vec3 normalizedOrZero(const glm::vec3& v) {
    const float length = glm::length(v);
    return length > 0.0f ? v / length : v;
}

} // namespace

// Drops everything derived from the previous mesh. Without the reset of `packedVersion_`, a new
// mesh with the same version number and layout would be drawn with the old one's UVs and colours.
// Bones, root bone and a set `localBounds_` are kept.
void SkinnedMeshRenderer::setSharedMesh(std::shared_ptr<Mesh> mesh) {
    sharedMesh_ = std::move(mesh);
    blendShapeWeights_.assign(sharedMesh_ ? static_cast<std::size_t>(sharedMesh_->blendShapeCount()) : 0,
                              0.0f);
    packedVersion_.reset();
    skinnedBounds_.reset();
    reportedMissingBones_ = false;
}

Bounds SkinnedMeshRenderer::localBounds() const {
    if (localBounds_) {
        return *localBounds_;
    }
    return sharedMesh_ ? sharedMesh_->bounds() : Bounds();
}

float SkinnedMeshRenderer::getBlendShapeWeight(int index) const {
    const int count = sharedMesh_ ? sharedMesh_->blendShapeCount() : 0;
    if (index < 0 || index >= count) {
        Log::error(fmt::format("SkinnedMeshRenderer '{}': blend shape {} does not exist ({} shapes).", name(),
                               index, count));
        return 0.0f;
    }
    const auto i = static_cast<std::size_t>(index);
    // The mesh may have gained shapes since the weights were sized; those read 0 until one is set.
    return i < blendShapeWeights_.size() ? blendShapeWeights_[i] : 0.0f;
}

void SkinnedMeshRenderer::setBlendShapeWeight(int index, float weight) {
    const int count = sharedMesh_ ? sharedMesh_->blendShapeCount() : 0;
    if (index < 0 || index >= count) {
        Log::error(fmt::format("SkinnedMeshRenderer '{}': blend shape {} does not exist ({} shapes).", name(),
                               index, count));
        return;
    }
    // The mesh may have gained shapes since it was assigned.
    blendShapeWeights_.resize(std::max(blendShapeWeights_.size(), static_cast<std::size_t>(count)), 0.0f);
    blendShapeWeights_[static_cast<std::size_t>(index)] = weight;
}

// The flags are stored for buffers that `writeOutput` creates later and added to the current one,
// so both cases end up with the requested usage.
void SkinnedMeshRenderer::setVertexBufferTarget(ComputeBufferType flags) {
    vertexBufferTarget_ = flags | ComputeBufferType::Vertex;
    output_.addType(vertexBufferTarget_);
}

glm::mat4 SkinnedMeshRenderer::skinningSpaceToWorld() const {
    if (!rootBone) {
        return transform().localToWorldMatrix();
    }
    // Columns 1, 2 and 3 are the bone's y axis, z axis and position in world space. A bone at (0,
    // 1, 0) with scale 2 and no rotation gives a plain translation by (0, 1, 0), since only the
    // directions of the axes are used.
    const glm::mat4 m = rootBone->localToWorldMatrix();
    const glm::quat rotation = lookRotation(glm::vec3(m[2]), glm::vec3(m[1]));
    return glm::translate(glm::mat4(1.0f), glm::vec3(m[3])) * glm::mat4_cast(rotation);
}

bool SkinnedMeshRenderer::skin() {
    if (!sharedMesh_ || sharedMesh_->vertexCount() == 0) {
        return false;
    }
    const Mesh& mesh = *sharedMesh_;
    // Starts from fresh copies of the mesh's arrays on every call; deforming the previous result
    // would pile one pose on another.
    positions_ = mesh.vertices();
    normals_ = mesh.normals();
    tangents_ = mesh.tangents();
    const auto& shapes = mesh.blendShapes();
    // Shapes come before bones because their offsets are in mesh space. The loop stops at the
    // shorter list, so shapes added to the mesh since its assignment count as weight 0.
    for (std::size_t s = 0; s < shapes.size() && s < blendShapeWeights_.size(); ++s) {
        shapes[s].apply(blendShapeWeights_[s], positions_, normals_, tangents_);
    }

    // Matrices from mesh space to skinning space: one per bone, and the renderer's own for vertices
    // without (valid) bones.
    const glm::mat4 toSkinning = glm::inverse(skinningSpaceToWorld());
    const glm::mat4 unskinned = toSkinning * transform().localToWorldMatrix();
    const auto& bindposes = mesh.bindposes();
    // Filled with the fallback first, so a bone that is skipped below still has a usable matrix
    // and its vertices follow the renderer.
    std::vector<glm::mat4> boneMatrices(bones.size(), unskinned);
    bool missing = false;
    for (std::size_t b = 0; b < bones.size(); ++b) {
        if (bones[b] && b < bindposes.size()) {
            // Read from right to left: mesh space to the bone's space at bind time, then to world
            // through the bone's current transform, then to skinning space.
            boneMatrices[b] = toSkinning * bones[b]->localToWorldMatrix() * bindposes[b];
        } else {
            missing = true;
        }
    }
    const auto& weights = mesh.boneWeights();
    for (std::size_t v = 0; v < positions_.size(); ++v) {
        glm::mat4 m(0.0f);
        float total = 0.0f;
        // Weights are read by vertex index, so the list must be empty or have an entry for every
        // vertex.
        if (!weights.empty()) {
            for (int k = 0; k < 4; ++k) {
                const float w = weights[v].weight[k];
                if (w == 0.0f) {
                    continue;
                }
                const int bone = weights[v].boneIndex[k];
                const bool valid = bone >= 0 && static_cast<std::size_t>(bone) < boneMatrices.size();
                missing = missing || !valid;
                // Blends matrices, not positions: weights 0.75 and 0.25 on bones that shift x by 4
                // and 0 shift the vertex by 3. The sum is not divided by `total`, so the weights
                // of a vertex must add up to 1 to keep it in place.
                m += w * (valid ? boneMatrices[static_cast<std::size_t>(bone)] : unskinned);
                total += w;
            }
        }
        if (total == 0.0f) {
            // With no weight at all `m` is still the zero matrix, which would collapse the vertex
            // onto the origin.
            m = unskinned;
        }
        // Directions must not take on the translation, so only the 3×3 part is applied; the
        // blended matrix can change their length, so they are normalised again.
        const glm::mat3 linear(m);
        positions_[v] = glm::vec3(m * glm::vec4(positions_[v], 1.0f));
        if (!normals_.empty()) {
            normals_[v] = normalizedOrZero(linear * normals_[v]);
        }
        if (!tangents_.empty()) {
            // w holds the handedness of the bitangent, not a direction, and passes through
            // unchanged.
            tangents_[v] = glm::vec4(normalizedOrZero(linear * glm::vec3(tangents_[v])), tangents_[v].w);
        }
    }
    // Logged once per assigned mesh, not every frame; `setSharedMesh` arms it again.
    if (missing && !weights.empty() && !reportedMissingBones_) {
        reportedMissingBones_ = true;
        Log::warning(
            fmt::format("SkinnedMeshRenderer '{}': some bones are missing or have no bind pose; their "
                        "vertices follow the renderer.",
                        name()));
    }

    // There is at least one vertex here, because an empty mesh returned at the top.
    glm::vec3 low = positions_.front();
    glm::vec3 high = low;
    for (const glm::vec3& p : positions_) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    skinnedBounds_ = Bounds::fromMinMax(low, high);
    writeOutput();
    return true;
}

void SkinnedMeshRenderer::writeOutput() {
    Mesh& mesh = *sharedMesh_;
    const VertexLayout& layout = mesh.vertexLayout();
    const auto count = static_cast<std::size_t>(mesh.vertexCount());
    const auto stride = static_cast<std::size_t>(layout.stride());
    // A new buffer is needed when the vertex count or stride changed. It holds none of the mesh's
    // other attributes yet, so the packed version is forgotten to force the full write below.
    if (!output_.isValid() || output_.count() != count || output_.stride() != stride) {
        output_ = ComputeBuffer(count, stride, vertexBufferTarget_);
        packedVersion_.reset();
    }
    const std::span<std::byte> records = output_.view<std::byte>();
    // Packing writes whole records, undeformed positions included, so it must come before the
    // skinned attributes are written. While the mesh's version stays the same it is skipped, and a
    // frame rewrites only position, normal and tangent.
    if (packedVersion_ != mesh.version()) {
        mesh.packVertices(records);
        packedVersion_ = mesh.version();
    }
    layout.write(records, VertexAttribute::Position, std::as_bytes(std::span(positions_)));
    if (layout.has(VertexAttribute::Normal)) {
        layout.write(records, VertexAttribute::Normal, std::as_bytes(std::span(normals_)));
    }
    if (layout.has(VertexAttribute::Tangent)) {
        layout.write(records, VertexAttribute::Tangent, std::as_bytes(std::span(tangents_)));
    }
}

bool SkinnedMeshRenderer::bakeMesh(Mesh& mesh) {
    if (!skin()) {
        Log::error(fmt::format("SkinnedMeshRenderer '{}': no mesh with vertices to bake.", name()));
        return false;
    }
    const Mesh& source = *sharedMesh_;
    // Goes from skinning space through world space to the object's local space. Without a root
    // bone the two spaces are the same and this is the identity, up to rounding.
    const glm::mat4 toLocal = transform().worldToLocalMatrix() * skinningSpaceToWorld();
    const glm::mat3 linear(toLocal);
    // Normals need the inverse transpose to stay perpendicular to the surface under uneven scale:
    // where `linear` halves x, this matrix doubles the normal's x before it is normalised.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
    // Works on copies, so the members stay in skinning space and keep matching `output_` and
    // `skinnedBounds_`.
    std::vector<glm::vec3> positions = positions_;
    std::vector<glm::vec3> normals = normals_;
    std::vector<glm::vec4> tangents = tangents_;
    for (glm::vec3& p : positions) {
        p = glm::vec3(toLocal * glm::vec4(p, 1.0f));
    }
    for (glm::vec3& n : normals) {
        n = normalizedOrZero(normalMatrix * n);
    }
    for (glm::vec4& t : tangents) {
        t = glm::vec4(normalizedOrZero(linear * glm::vec3(t)), t.w);
    }
    // Copy what comes from the source first: `mesh` may be the source itself.
    std::vector<glm::vec4> colors = source.colors();
    std::array<std::vector<glm::vec2>, Mesh::kUVChannels> uvs;
    for (int c = 0; c < Mesh::kUVChannels; ++c) {
        uvs[static_cast<std::size_t>(c)] = source.uv(c);
    }
    std::vector<SubMeshDescriptor> subMeshes;
    std::vector<std::vector<int>> indices;
    for (int s = 0; s < source.subMeshCount(); ++s) {
        subMeshes.push_back(source.getSubMesh(s));
        // The base vertex travels in the descriptor and is passed to `setTriangles` below; adding
        // it to the indices here as well would count it twice.
        indices.push_back(source.getIndices(s, false));
    }
    const IndexFormat format = source.indexFormat();

    // From here on `source` must not be read, since it may be the mesh just cleared.
    mesh.clear();
    mesh.setIndexFormat(format);
    mesh.setVertices(std::move(positions));
    mesh.setNormals(std::move(normals));
    mesh.setTangents(std::move(tangents));
    mesh.setColors(std::move(colors));
    for (int c = 0; c < Mesh::kUVChannels; ++c) {
        mesh.setUVs(c, std::move(uvs[static_cast<std::size_t>(c)]));
    }
    // The sub-meshes must exist before the loop assigns triangles to them by index.
    mesh.setSubMeshCount(static_cast<int>(subMeshes.size()));
    for (std::size_t s = 0; s < subMeshes.size(); ++s) {
        mesh.setTriangles(indices[s], static_cast<int>(s), subMeshes[s].baseVertex);
    }
    return true;
}

void SkinnedMeshRenderer::prepareFrame(const std::vector<Camera*>& cameras) {
    if (!sharedMesh_) {
        return;
    }
    // The test runs before skinning, so it can't know this frame's pose. Without
    // `updateWhenOffscreen` it relies on `localBounds`, which should enclose every pose: a limb
    // reaching into view from a box outside it doesn't trigger skinning.
    const Bounds culling = computeBounds();
    const bool seen = std::any_of(cameras.begin(), cameras.end(),
                                  [&](const Camera* camera) { return camera->canSee(culling, layer()); });
    if (updateWhenOffscreen || seen) {
        skin();
    }
}

Bounds SkinnedMeshRenderer::computeBounds() const {
    if (!sharedMesh_) {
        return {transform().position(), glm::vec3(0.0f)};
    }
    // The last pose's bounds count only when skinning runs every frame; otherwise they could be
    // left over from the last time a camera saw the renderer. Before the first skinning both modes
    // use `localBounds`.
    const Bounds local = updateWhenOffscreen && skinnedBounds_ ? *skinnedBounds_ : localBounds();
    return local.transformed(skinningSpaceToWorld());
}

} // namespace engine
