#pragma once

#include "engine/gpu/ComputeBuffer.h"
#include "engine/math/Geometry.h"
#include "engine/render/BlendShape.h"
#include "engine/render/BoneWeight.h"
#include "engine/render/SubMeshDescriptor.h"
#include "engine/render/VertexLayout.h"

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Width of the indices in a mesh's index buffer.
enum class IndexFormat { UInt16, UInt32 };

/// Triangle mesh: CPU vertex arrays and sub-meshes of one index list. Shared by `std::shared_ptr<Mesh>`.
///
/// Every attribute list is either empty (the mesh lacks it) or has one entry per vertex; setters that break
/// this log an error and change nothing. Indices are stored as given; each sub-mesh's `baseVertex` is added
/// when it is drawn. With 16-bit indices every stored index must be at most 65535: larger ones are refused
/// with an error, never wrapped (use `IndexFormat::UInt32`, or a base vertex). Front faces wind clockwise
/// seen from the side their normal points to.
///
/// GPU-visible buffers: the vertex buffer (stream 0) holds one interleaved record per vertex in
/// `vertexLayout()`; the index buffer holds the stored indices of all sub-meshes in order (base vertices not
/// applied), 2 or 4 bytes each. Both are made on first request and from then on kept in step with the CPU
/// data: every setter writes what it changed into them at once (for vertices, only that attribute's slot of
/// each record), so the vertex buffer always holds the current vertices and renderers draw from it. A new
/// vertex count, set of attributes, index count or index format makes a new buffer: fetch it again after
/// such changes. Kernels may write the buffers in place (the fur mesh's vertices are written every frame);
/// the buffer is then the source of truth and the CPU arrays are stale until `readBackVertexBuffer()`:
/// `vertexBufferModified()` tells whether that happened.
class Mesh {
public:
    static constexpr int kUVChannels = 4;

    explicit Mesh(std::string name = {});
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    /// A deep copy of the CPU data (name included) with GPU buffers of its own.
    std::shared_ptr<Mesh> copy() const;

    std::string name;

    int vertexCount() const { return static_cast<int>(data_.vertices.size()); }
    const std::vector<glm::vec3>& vertices() const { return data_.vertices; }
    const std::vector<glm::vec3>& normals() const { return data_.normals; }
    const std::vector<glm::vec4>& tangents() const { return data_.tangents; }
    const std::vector<glm::vec4>& colors() const { return data_.colors; }
    /// UV set `channel` (0..3); empty for a channel out of range (with an error).
    const std::vector<glm::vec2>& uv(int channel = 0) const;
    const std::vector<BoneWeight>& boneWeights() const { return data_.boneWeights; }
    /// Inverse of each bone's local-to-mesh matrix in the bind pose.
    const std::vector<glm::mat4>& bindposes() const { return data_.bindposes; }

    /// Sets the positions, and so the vertex count. A new count resizes the other attributes and blend
    /// shapes (new entries zero); it is refused when the index list refers to vertices beyond it.
    /// Recalculates the bounds.
    void setVertices(std::vector<glm::vec3> vertices);
    void setNormals(std::vector<glm::vec3> normals);
    void setTangents(std::vector<glm::vec4> tangents);
    void setColors(std::vector<glm::vec4> colors);
    void setUVs(int channel, std::vector<glm::vec2> uvs);
    void setBoneWeights(std::vector<BoneWeight> weights);
    void setBindposes(std::vector<glm::mat4> bindposes);

    /// Blend shapes in the order they were added.
    const std::vector<BlendShape>& blendShapes() const { return data_.blendShapes; }
    int blendShapeCount() const { return static_cast<int>(data_.blendShapes.size()); }
    /// Index of the shape with this name, -1 when there is none.
    int getBlendShapeIndex(std::string_view shapeName) const;
    /// Adds a frame to the shape `shapeName` (made when new). Frame weights of a shape must increase; delta
    /// lists must have one entry per vertex (normals and tangents may be empty). Errors are logged.
    bool addBlendShapeFrame(const std::string& shapeName, float frameWeight,
                            std::vector<glm::vec3> deltaVertices, std::vector<glm::vec3> deltaNormals = {},
                            std::vector<glm::vec3> deltaTangents = {});
    void clearBlendShapes();

    IndexFormat indexFormat() const { return data_.indexFormat; }
    /// Changes the index width; refused (false, with an error) when a stored index does not fit 16 bits.
    bool setIndexFormat(IndexFormat format);
    /// At least 1.
    int subMeshCount() const { return static_cast<int>(data_.subMeshes.size()); }
    /// Adds empty sub-meshes or drops the last ones with their indices; a count below 1 is refused.
    void setSubMeshCount(int count);
    /// The sub-mesh's range; an index out of range logs an error and gives an empty range.
    SubMeshDescriptor getSubMesh(int subMesh) const;
    /// Replaces the triangle list of one sub-mesh (3 indices per triangle). Refused with an error when the
    /// sub-mesh does not exist, the count is not a multiple of 3, an index is negative or with `baseVertex`
    /// reaches past the vertices, or a 16-bit index list would overflow. Recalculates the bounds.
    bool setTriangles(std::span<const int> indices, int subMesh, int baseVertex = 0);
    /// Replaces the whole index list by one sub-mesh holding `indices`.
    bool setTriangles(std::span<const int> indices);
    /// The sub-mesh's indices, with its base vertex added unless `applyBaseVertex` is false.
    std::vector<int> getIndices(int subMesh, bool applyBaseVertex = true) const;
    /// All sub-meshes' indices in order, base vertices applied.
    std::vector<int> triangles() const;
    /// Indices of one sub-mesh, or of the whole mesh.
    int getIndexCount(int subMesh) const;
    int indexCount() const { return static_cast<int>(data_.indices.size()); }

    /// Local-space bounds of the vertices.
    const Bounds& bounds() const { return data_.bounds; }
    void setBounds(const Bounds& bounds) { data_.bounds = bounds; }
    void recalculateBounds();
    /// Area-weighted vertex normals from the triangles of all sub-meshes (vertices in no triangle get
    /// (0, 0, 0)).
    void recalculateNormals();
    /// Tangents along increasing u of UV set 0, orthogonal to the normals; w = ±1 so that
    /// cross(normal, tangent) × w points along increasing v. Needs UV set 0 (an error otherwise); normals
    /// are computed on the fly when the mesh has none.
    void recalculateTangents();

    /// Removes all vertex data, blend shapes, bind poses and indices (one empty sub-mesh stays); the name and
    /// the index format stay.
    void clear();

    /// Advances with every change of the CPU data.
    std::uint64_t version() const { return version_; }

    /// Layout of the vertex records of stream 0: the attributes the mesh has.
    const VertexLayout& vertexLayout() const { return layout_; }
    /// Bytes per vertex of a stream; only stream 0 exists (0, with an error, for others).
    int getVertexBufferStride(int stream = 0) const;
    /// The vertex buffer of stream 0 (flags `vertexBufferTarget()`). Not valid for a mesh without vertices,
    /// or for another stream (with an error).
    ComputeBuffer getVertexBuffer(int stream = 0);
    /// The index buffer (flags `indexBufferTarget()`); not valid for a mesh without indices.
    ComputeBuffer getIndexBuffer();
    /// Usage flags of the vertex buffer (`Vertex` is always among them). Flags are added to a buffer already
    /// made; dropping a flag it has makes a new buffer.
    ComputeBufferType vertexBufferTarget() const { return vertexBufferTarget_; }
    void setVertexBufferTarget(ComputeBufferType flags);
    /// Usage flags of the index buffer (`Index` is always among them); like `setVertexBufferTarget`.
    ComputeBufferType indexBufferTarget() const { return indexBufferTarget_; }
    void setIndexBufferTarget(ComputeBufferType flags);
    /// Writes the CPU arrays as `vertexCount()` records of `vertexLayout()`; `records` must hold them.
    void packVertices(std::span<std::byte> records) const;
    /// True when someone else (a kernel) wrote the vertex buffer after the mesh last wrote it.
    bool vertexBufferModified() const;
    /// Copies the vertex buffer's records back into the CPU arrays and recalculates the bounds; false when
    /// there is no vertex buffer.
    bool readBackVertexBuffer();

private:
    struct Data {
        std::vector<glm::vec3> vertices;
        std::vector<glm::vec3> normals;
        std::vector<glm::vec4> tangents;
        std::vector<glm::vec4> colors;
        std::array<std::vector<glm::vec2>, kUVChannels> uvs;
        std::vector<BoneWeight> boneWeights;
        std::vector<glm::mat4> bindposes;
        std::vector<BlendShape> blendShapes;
        std::vector<std::uint32_t> indices; ///< all sub-meshes, stored without base vertex
        std::vector<SubMeshDescriptor> subMeshes{SubMeshDescriptor{}};
        IndexFormat indexFormat = IndexFormat::UInt16;
        Bounds bounds;
    };

    bool checkIndices(std::span<const int> indices, int baseVertex) const;
    template <class T>
    bool checkCount(const std::vector<T>& values, std::string_view what) const;
    /// The largest vertex index referred to by the index list, -1 without indices.
    int maxReferencedVertex() const;
    std::uint32_t attributeMask() const;
    /// The CPU array behind an attribute, as bytes (bone weights are split into temporary lists).
    std::span<const std::byte> attributeBytes(VertexAttribute attribute, std::vector<glm::vec4>& weights,
                                              std::vector<glm::ivec4>& boneIndices) const;
    /// Bookkeeping after a CPU change of vertex data: new layout, write-through or a new buffer.
    void changed(VertexAttribute attribute);
    void indicesChanged();
    void writeIndices();

    Data data_;
    VertexLayout layout_;
    std::uint64_t version_ = 0;
    ComputeBuffer vertexBuffer_;
    ComputeBuffer indexBuffer_;
    ComputeBufferType vertexBufferTarget_ = ComputeBufferType::Vertex;
    ComputeBufferType indexBufferTarget_ = ComputeBufferType::Index;
    std::uint64_t writtenVertexVersion_ = 0; // vertexBuffer_.contentVersion() after the mesh last wrote it
};

} // namespace engine
