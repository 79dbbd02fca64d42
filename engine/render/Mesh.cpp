/*
 * Holds a mesh's vertex, index and blend shape data and keeps its vertex and index buffers in step
 * with it. Setters check their input, store it and then call changed() or indicesChanged(), which
 * raise the version and rewrite an existing buffer or drop it. The buffer getters build a dropped
 * or not yet made buffer on request. Two rules tie the parts together: a per-vertex list is empty
 * or as long as the vertex list, and sub-meshes occupy consecutive ranges of one index list. Edits
 * made directly in the vertex buffer return through readBackVertexBuffer().
 */
#include "engine/render/Mesh.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace engine {
namespace {

constexpr std::uint32_t kMaxIndex16 = 0xFFFF;

// An empty list means that the mesh lacks the attribute, so it has to stay empty: filling it would
// switch the attribute on in attributeMask(). Entries added to a present list are zero.
template <class T>
void resizeIfPresent(std::vector<T>& values, std::size_t count) {
    if (!values.empty()) {
        values.resize(count, T{});
    }
}

/// Calls `triangle(a, b, c)` with the vertex indices (base vertex applied) of every triangle.
template <class F>
void forEachTriangle(const std::vector<std::uint32_t>& indices,
                     const std::vector<SubMeshDescriptor>& subMeshes, F&& triangle) {
    for (const SubMeshDescriptor& s : subMeshes) {
        const auto base = static_cast<std::uint32_t>(s.baseVertex);
        // The bound leaves out an incomplete triangle at the end: a range of 7 indices yields two
        // triangles.
        for (int i = s.indexStart; i + 2 < s.indexStart + s.indexCount; i += 3) {
            triangle(indices[i] + base, indices[i + 1] + base, indices[i + 2] + base);
        }
    }
}

// Sums the unnormalised face normals at each vertex, so larger triangles weigh more, and
// normalises at the end. A vertex that no triangle uses, or whose faces cancel out, gets a zero
// normal.
std::vector<glm::vec3> areaWeightedNormals(const std::vector<glm::vec3>& v,
                                           const std::vector<std::uint32_t>& indices,
                                           const std::vector<SubMeshDescriptor>& subMeshes) {
    std::vector<glm::vec3> normals(v.size(), glm::vec3(0.0f));
    forEachTriangle(indices, subMeshes, [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        // Front faces wind clockwise seen from the side the normal points to (left-handed space); the cross
        // product's length is twice the triangle's area.
        const glm::vec3 face = glm::cross(v[b] - v[a], v[c] - v[a]);
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
    });
    for (glm::vec3& n : normals) {
        const float length = glm::length(n);
        n = length > 0.0f ? n / length : glm::vec3(0.0f);
    }
    return normals;
}

// Relies on the texture coordinate attributes having consecutive enum values; uvChannel() is the
// inverse.
VertexAttribute texCoord(int channel) {
    return static_cast<VertexAttribute>(static_cast<int>(VertexAttribute::TexCoord0) + channel);
}

std::size_t uvChannel(VertexAttribute texCoordAttribute) {
    return static_cast<std::size_t>(static_cast<int>(texCoordAttribute) -
                                    static_cast<int>(VertexAttribute::TexCoord0));
}

/// Any unit vector perpendicular to `n` (x for a zero normal).
glm::vec3 perpendicular(const glm::vec3& n) {
    if (glm::dot(n, n) == 0.0f) {
        return {1.0f, 0.0f, 0.0f};
    }
    // Crossing with an axis nearly parallel to the normal would give a vector close to zero, so y
    // replaces x when the normal leans towards x. For n = (1, 0, 0) the result is (0, 0, -1).
    const glm::vec3 axis = std::abs(n.x) < 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    return glm::normalize(glm::cross(axis, n));
}

} // namespace

Mesh::Mesh(std::string meshName) : name(std::move(meshName)) {}

// The copy takes the data, the layout and the buffer targets but not the buffers, so it builds its
// own when first asked. It starts at the same version number, and the two count separately from
// then on.
std::shared_ptr<Mesh> Mesh::copy() const {
    auto mesh = std::make_shared<Mesh>(name);
    mesh->data_ = data_;
    mesh->layout_ = layout_;
    mesh->version_ = version_;
    mesh->vertexBufferTarget_ = vertexBufferTarget_;
    mesh->indexBufferTarget_ = indexBufferTarget_;
    return mesh;
}

const std::vector<glm::vec2>& Mesh::uv(int channel) const {
    if (channel < 0 || channel >= kUVChannels) {
        // Static because the function returns a reference, which has to outlive the call.
        static const std::vector<glm::vec2> none;
        Log::error(fmt::format("Mesh '{}': UV channel {} does not exist (0..3).", name, channel));
        return none;
    }
    return data_.uvs[static_cast<std::size_t>(channel)];
}

// An empty list passes for any vertex count; storing it is how a setter removes an attribute.
template <class T>
bool Mesh::checkCount(const std::vector<T>& values, std::string_view what) const {
    if (values.empty() || values.size() == data_.vertices.size()) {
        return true;
    }
    Log::error(fmt::format("Mesh '{}': {} {} for {} vertices; ignored.", name, values.size(), what,
                           data_.vertices.size()));
    return false;
}

// Returns -1 when there are no triangles, which lets setVertices() accept any count, even zero.
int Mesh::maxReferencedVertex() const {
    int highest = -1;
    forEachTriangle(data_.indices, data_.subMeshes, [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        highest = std::max({highest, static_cast<int>(a), static_cast<int>(b), static_cast<int>(c)});
    });
    return highest;
}

void Mesh::setVertices(std::vector<glm::vec3> vertices) {
    const std::size_t count = vertices.size();
    if (count != data_.vertices.size()) {
        // Shrinking must not leave triangles pointing past the end: with a triangle (0, 1, 2), two
        // new vertices are refused because 2 >= 2. Replace the triangles first, or clear() the
        // mesh. With an unchanged count the indices stay valid, so the scan is skipped.
        if (const int highest = maxReferencedVertex(); highest >= static_cast<int>(count)) {
            Log::error(fmt::format("Mesh '{}': the triangles refer to vertex {}, beyond the {} new vertices; "
                                   "vertices not set.",
                                   name, highest, count));
            return;
        }
        resizeIfPresent(data_.normals, count);
        resizeIfPresent(data_.tangents, count);
        resizeIfPresent(data_.colors, count);
        for (auto& uvs : data_.uvs) {
            resizeIfPresent(uvs, count);
        }
        resizeIfPresent(data_.boneWeights, count);
        // BlendShape::apply() treats an offset list of the wrong length as no offsets, so the
        // frames must follow the new count or the shape would silently stop working.
        for (BlendShape& shape : data_.blendShapes) {
            for (BlendShape::Frame& frame : shape.frames) {
                resizeIfPresent(frame.deltaVertices, count);
                resizeIfPresent(frame.deltaNormals, count);
                resizeIfPresent(frame.deltaTangents, count);
            }
        }
    }
    data_.vertices = std::move(vertices);
    recalculateBounds();
    // Naming the position alone is enough: if the count changed, changed() drops the whole buffer,
    // and if not, the other attributes are still as written.
    changed(VertexAttribute::Position);
}

void Mesh::setNormals(std::vector<glm::vec3> normals) {
    if (checkCount(normals, "normals")) {
        data_.normals = std::move(normals);
        changed(VertexAttribute::Normal);
    }
}

void Mesh::setTangents(std::vector<glm::vec4> tangents) {
    if (checkCount(tangents, "tangents")) {
        data_.tangents = std::move(tangents);
        changed(VertexAttribute::Tangent);
    }
}

void Mesh::setColors(std::vector<glm::vec4> colors) {
    if (checkCount(colors, "colours")) {
        data_.colors = std::move(colors);
        changed(VertexAttribute::Color);
    }
}

void Mesh::setUVs(int channel, std::vector<glm::vec2> uvs) {
    if (channel < 0 || channel >= kUVChannels) {
        Log::error(fmt::format("Mesh '{}': UV channel {} does not exist (0..3).", name, channel));
        return;
    }
    if (checkCount(uvs, "UVs")) {
        data_.uvs[static_cast<std::size_t>(channel)] = std::move(uvs);
        changed(texCoord(channel));
    }
}

void Mesh::setBoneWeights(std::vector<BoneWeight> weights) {
    if (checkCount(weights, "bone weights")) {
        data_.boneWeights = std::move(weights);
        // Stands for the bone indices too; changed() writes both when it is given BlendWeight.
        changed(VertexAttribute::BlendWeight);
    }
}

void Mesh::setBindposes(std::vector<glm::mat4> bindposes) {
    data_.bindposes = std::move(bindposes);
    // Bind poses are not part of the vertex records, so there is no buffer to update, only the
    // version.
    ++version_;
}

int Mesh::getBlendShapeIndex(std::string_view shapeName) const {
    const auto& shapes = data_.blendShapes;
    const auto it =
        std::find_if(shapes.begin(), shapes.end(), [&](const auto& s) { return s.name == shapeName; });
    return it == shapes.end() ? -1 : static_cast<int>(it - shapes.begin());
}

bool Mesh::addBlendShapeFrame(const std::string& shapeName, float frameWeight,
                              std::vector<glm::vec3> deltaVertices, std::vector<glm::vec3> deltaNormals,
                              std::vector<glm::vec3> deltaTangents) {
    const auto fail = [&](const std::string& why) {
        Log::error(fmt::format("Mesh '{}': blend shape '{}' frame at weight {} not added: {}.", name,
                               shapeName, frameWeight, why));
        return false;
    };
    const std::size_t count = data_.vertices.size();
    // Offsets for the vertices are required, unlike those for normals and tangents, which may be
    // left out.
    if (deltaVertices.size() != count) {
        return fail(fmt::format("{} vertex offsets for {} vertices", deltaVertices.size(), count));
    }
    if ((!deltaNormals.empty() && deltaNormals.size() != count) ||
        (!deltaTangents.empty() && deltaTangents.size() != count)) {
        return fail("normal and tangent offsets must be empty or one per vertex");
    }
    const int index = getBlendShapeIndex(shapeName);
    // A new shape gets its first frame in the same call that creates it, so an existing one has a
    // last frame to read.
    const float lastWeight =
        index < 0 ? 0.0f : data_.blendShapes[static_cast<std::size_t>(index)].frames.back().weight;
    // Weights must rise strictly, and the first must exceed 0, because BlendShape::apply() divides
    // by the gap between neighbouring frames and puts a zero frame at weight 0. After a frame at
    // 50, another 50 is refused. The negated test refuses NaN as well.
    if (!(frameWeight > lastWeight)) {
        return fail(fmt::format("frame weights must increase from {}", lastWeight));
    }
    // The shape is created only after all checks have passed, so a refused frame leaves no empty
    // shape behind.
    if (index < 0) {
        data_.blendShapes.push_back({shapeName, {}});
    }
    BlendShape& shape =
        index < 0 ? data_.blendShapes.back() : data_.blendShapes[static_cast<std::size_t>(index)];
    shape.frames.push_back(
        {frameWeight, std::move(deltaVertices), std::move(deltaNormals), std::move(deltaTangents)});
    ++version_;
    return true;
}

void Mesh::clearBlendShapes() {
    data_.blendShapes.clear();
    ++version_;
}

bool Mesh::setIndexFormat(IndexFormat format) {
    // The stored indices are tested without their base vertex, as in checkIndices(): index 10 with
    // base vertex 70000 still fits 16 bits.
    if (format == IndexFormat::UInt16 && std::any_of(data_.indices.begin(), data_.indices.end(),
                                                     [](std::uint32_t i) { return i > kMaxIndex16; })) {
        Log::error(
            fmt::format("Mesh '{}': its indices do not fit 16 bits; the index format stays 32-bit.", name));
        return false;
    }
    data_.indexFormat = format;
    indicesChanged();
    return true;
}

void Mesh::setSubMeshCount(int count) {
    if (count < 1) {
        Log::error(
            fmt::format("Mesh '{}': a sub-mesh count of {} is not possible; at least 1.", name, count));
        return;
    }
    auto& subMeshes = data_.subMeshes;
    if (count < subMeshCount()) {
        // As the ranges are consecutive, the first removed sub-mesh starts where the kept ones
        // end. With index counts 6, 3 and 9, going down to two sub-meshes cuts the list at 9. The
        // descriptor has to be read before the next line removes it.
        data_.indices.resize(static_cast<std::size_t>(subMeshes[static_cast<std::size_t>(count)].indexStart));
        subMeshes.resize(static_cast<std::size_t>(count));
    }
    while (subMeshCount() < count) {
        // Added sub-meshes are empty and start at the end of the index list, which keeps the
        // ranges in order.
        subMeshes.push_back({static_cast<int>(data_.indices.size()), 0, 0});
    }
    indicesChanged();
}

SubMeshDescriptor Mesh::getSubMesh(int subMesh) const {
    if (subMesh < 0 || subMesh >= subMeshCount()) {
        Log::error(fmt::format("Mesh '{}': sub-mesh {} does not exist ({} sub-meshes).", name, subMesh,
                               subMeshCount()));
        return {};
    }
    return data_.subMeshes[static_cast<std::size_t>(subMesh)];
}

// Checks the whole list before anything is stored, so a refused call changes nothing. An empty
// list passes and can be used to empty a sub-mesh.
bool Mesh::checkIndices(std::span<const int> indices, int baseVertex) const {
    const auto fail = [&](const std::string& why) {
        Log::error(fmt::format("Mesh '{}': triangles not set: {}.", name, why));
        return false;
    };
    if (indices.size() % 3 != 0) {
        return fail(fmt::format("{} indices are not whole triangles", indices.size()));
    }
    if (baseVertex < 0) {
        return fail(fmt::format("base vertex {} is negative", baseVertex));
    }
    for (const int index : indices) {
        // The sum is made in 64 bits, since an index near the int limit plus a base vertex would
        // overflow an int.
        if (index < 0 || static_cast<long long>(index) + baseVertex >= vertexCount()) {
            return fail(fmt::format("index {} (base vertex {}) is outside the {} vertices", index, baseVertex,
                                    vertexCount()));
        }
        if (data_.indexFormat == IndexFormat::UInt16 && static_cast<std::uint32_t>(index) > kMaxIndex16) {
            return fail(fmt::format("index {} does not fit 16-bit indices; use IndexFormat::UInt32", index));
        }
    }
    return true;
}

bool Mesh::setTriangles(std::span<const int> indices, int subMesh, int baseVertex) {
    if (subMesh < 0 || subMesh >= subMeshCount()) {
        Log::error(fmt::format("Mesh '{}': sub-mesh {} does not exist ({} sub-meshes).", name, subMesh,
                               subMeshCount()));
        return false;
    }
    if (!checkIndices(indices, baseVertex)) {
        return false;
    }
    auto& all = data_.indices;
    SubMeshDescriptor& target = data_.subMeshes[static_cast<std::size_t>(subMesh)];
    const auto start = all.begin() + target.indexStart;
    all.erase(start, start + target.indexCount);
    // The erase invalidated the start iterator, so the position is worked out again from the
    // offset.
    all.insert(all.begin() + target.indexStart, indices.begin(), indices.end());
    // Needs the old count, so it comes before the count is overwritten. When 6 indices become 9,
    // delta is 3 and each later sub-mesh starts 3 further on.
    const int delta = static_cast<int>(indices.size()) - target.indexCount;
    target.indexCount = static_cast<int>(indices.size());
    target.baseVertex = baseVertex;
    for (auto s = data_.subMeshes.begin() + subMesh + 1; s != data_.subMeshes.end(); ++s) {
        s->indexStart += delta;
    }
    recalculateBounds();
    indicesChanged();
    return true;
}

bool Mesh::setTriangles(std::span<const int> indices) {
    if (!checkIndices(indices, 0)) {
        return false;
    }
    // Replaces the triangles of all sub-meshes and leaves a single sub-mesh with base vertex 0.
    data_.indices.assign(indices.begin(), indices.end());
    data_.subMeshes = {SubMeshDescriptor{0, static_cast<int>(indices.size()), 0}};
    recalculateBounds();
    indicesChanged();
    return true;
}

std::vector<int> Mesh::getIndices(int subMesh, bool applyBaseVertex) const {
    if (subMesh < 0 || subMesh >= subMeshCount()) {
        Log::error(fmt::format("Mesh '{}': sub-mesh {} does not exist ({} sub-meshes).", name, subMesh,
                               subMeshCount()));
        return {};
    }
    const SubMeshDescriptor& s = data_.subMeshes[static_cast<std::size_t>(subMesh)];
    // With the base applied the results index the vertex list directly; without it they are the
    // stored values. A stored 2 with base vertex 100 gives 102 or 2.
    const int base = applyBaseVertex ? s.baseVertex : 0;
    std::vector<int> out;
    out.reserve(static_cast<std::size_t>(s.indexCount));
    for (int i = s.indexStart; i < s.indexStart + s.indexCount; ++i) {
        out.push_back(static_cast<int>(data_.indices[static_cast<std::size_t>(i)]) + base);
    }
    return out;
}

std::vector<int> Mesh::triangles() const {
    std::vector<int> out;
    out.reserve(data_.indices.size());
    for (int s = 0; s < subMeshCount(); ++s) {
        const std::vector<int> part = getIndices(s);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

int Mesh::getIndexCount(int subMesh) const {
    return getSubMesh(subMesh).indexCount;
}

// Covers each vertex, whether or not a triangle uses it; a mesh without vertices gets default
// bounds.
void Mesh::recalculateBounds() {
    if (data_.vertices.empty()) {
        data_.bounds = Bounds();
        return;
    }
    glm::vec3 low(std::numeric_limits<float>::max());
    // lowest() is the most negative float, whereas min() is the smallest positive normal one and
    // would give a wrong maximum for all-negative coordinates.
    glm::vec3 high(std::numeric_limits<float>::lowest());
    for (const glm::vec3& v : data_.vertices) {
        low = glm::min(low, v);
        high = glm::max(high, v);
    }
    data_.bounds = Bounds::fromMinMax(low, high);
}

void Mesh::recalculateNormals() {
    // Going through setNormals() raises the version and updates the buffer and layout as for
    // normals given by a caller.
    setNormals(areaWeightedNormals(data_.vertices, data_.indices, data_.subMeshes));
}

// Finds for each triangle the directions in which U and V grow, sums them per vertex, makes the U
// direction perpendicular to the normal and stores it with a sign for the V side. The result goes
// through setTangents().
void Mesh::recalculateTangents() {
    const auto& v = data_.vertices;
    const auto& uv0 = data_.uvs[0];
    if (uv0.empty() && !v.empty()) {
        Log::error(fmt::format("Mesh '{}': tangents need UV set 0; not recalculated.", name));
        return;
    }
    // Normals computed here serve this calculation only; they are not stored in the mesh.
    const std::vector<glm::vec3> normals =
        data_.normals.empty() ? areaWeightedNormals(v, data_.indices, data_.subMeshes) : data_.normals;
    std::vector<glm::vec3> alongU(v.size(), glm::vec3(0.0f));
    std::vector<glm::vec3> alongV(v.size(), glm::vec3(0.0f));
    forEachTriangle(data_.indices, data_.subMeshes, [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const glm::vec3 e1 = v[b] - v[a];
        const glm::vec3 e2 = v[c] - v[a];
        const glm::vec2 d1 = uv0[b] - uv0[a];
        const glm::vec2 d2 = uv0[c] - uv0[a];
        const float det = d1.x * d2.y - d2.x * d1.y;
        if (std::abs(det) < 1e-12f) {
            return; // degenerate UVs: no direction
        }
        // Solves e1 = d1.x·u + d1.y·w and e2 = d2.x·u + d2.y·w. For edges (1,0,0) and (0,1,0) with
        // UV steps (1,0) and (0,1), det is 1, u is (1,0,0) and w is (0,1,0).
        const glm::vec3 u = (e1 * d2.y - e2 * d1.y) / det;
        const glm::vec3 w = (e2 * d1.x - e1 * d2.x) / det;
        for (const std::uint32_t i : {a, b, c}) {
            alongU[i] += u;
            alongV[i] += w;
        }
    });
    std::vector<glm::vec4> tangents(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        const glm::vec3& n = normals[i];
        glm::vec3 t = alongU[i] - n * glm::dot(n, alongU[i]); // Gram-Schmidt against the normal
        // Nothing is left to normalise when a vertex has no triangle with usable UVs or its U
        // direction runs along the normal; any perpendicular then serves as the tangent.
        t = glm::dot(t, t) > 1e-20f ? glm::normalize(t) : perpendicular(n);
        // Tells mirrored UVs apart: normal (0,0,1) and tangent (1,0,0) cross to (0,1,0), so V
        // growing along +y gives 1 and along -y gives -1. A zero V direction counts as 1.
        const float handedness = glm::dot(glm::cross(n, t), alongV[i]) < 0.0f ? -1.0f : 1.0f;
        tangents[i] = glm::vec4(t, handedness);
    }
    setTangents(std::move(tangents));
}

void Mesh::clear() {
    const IndexFormat format = data_.indexFormat;
    data_ = Data{};
    // The index format is a setting that outlives the contents; the name and buffer targets are
    // untouched as well.
    data_.indexFormat = format;
    changed(VertexAttribute::Position);
    indicesChanged();
}

// Builds one bit per attribute present, at the position of its enum value. changed() compares the
// result with the layout's mask to notice attributes that came or went.
std::uint32_t Mesh::attributeMask() const {
    const auto bit = [](VertexAttribute a) { return 1u << static_cast<int>(a); };
    std::uint32_t mask = 0;
    mask |= data_.vertices.empty() ? 0 : bit(VertexAttribute::Position);
    mask |= data_.normals.empty() ? 0 : bit(VertexAttribute::Normal);
    mask |= data_.tangents.empty() ? 0 : bit(VertexAttribute::Tangent);
    mask |= data_.colors.empty() ? 0 : bit(VertexAttribute::Color);
    for (int channel = 0; channel < kUVChannels; ++channel) {
        mask |= data_.uvs[static_cast<std::size_t>(channel)].empty() ? 0 : bit(texCoord(channel));
    }
    // One bone weight list feeds two vertex attributes, so both bits are set or cleared together.
    mask |= data_.boneWeights.empty()
                ? 0
                : bit(VertexAttribute::BlendWeight) | bit(VertexAttribute::BlendIndices);
    return mask;
}

// For most attributes the result views the mesh's own list without copying. Blend weights and
// indices are interleaved in BoneWeight, so they are split into the caller's two vectors; that
// span lasts only until those vectors change, which the next blend request does.
std::span<const std::byte> Mesh::attributeBytes(VertexAttribute attribute, std::vector<glm::vec4>& weights,
                                                std::vector<glm::ivec4>& boneIndices) const {
    switch (attribute) {
    case VertexAttribute::Position:
        return std::as_bytes(std::span(data_.vertices));
    case VertexAttribute::Normal:
        return std::as_bytes(std::span(data_.normals));
    case VertexAttribute::Tangent:
        return std::as_bytes(std::span(data_.tangents));
    case VertexAttribute::Color:
        return std::as_bytes(std::span(data_.colors));
    case VertexAttribute::BlendWeight:
    case VertexAttribute::BlendIndices:
        weights.clear();
        boneIndices.clear();
        for (const BoneWeight& w : data_.boneWeights) {
            weights.push_back(w.weight);
            boneIndices.push_back(w.boneIndex);
        }
        return attribute == VertexAttribute::BlendWeight ? std::as_bytes(std::span(weights))
                                                         : std::as_bytes(std::span(boneIndices));
    default:
        return std::as_bytes(std::span(data_.uvs[uvChannel(attribute)]));
    }
}

// The records must be sized for the current layout and vertex count.
void Mesh::packVertices(std::span<std::byte> records) const {
    std::vector<glm::vec4> weights;
    std::vector<glm::ivec4> boneIndices;
    for (const VertexAttributeDescriptor& d : layout_.attributes()) {
        layout_.write(records, d.attribute, attributeBytes(d.attribute, weights, boneIndices));
    }
}

// Call it after the data is stored, since it reads the lists again. It refreshes the layout, then
// rewrites just the named attribute in an existing buffer, or drops the buffer when its shape no
// longer fits.
void Mesh::changed(VertexAttribute attribute) {
    ++version_;
    // An attribute that appears or vanishes changes the record layout, so the old buffer cannot be
    // patched in place.
    if (const std::uint32_t mask = attributeMask(); mask != layout_.mask()) {
        layout_ = VertexLayout::fromMask(mask);
        vertexBuffer_ = {};
    }
    if (!vertexBuffer_.isValid()) {
        // With no buffer there is nothing to patch; getVertexBuffer() packs all attributes when it
        // makes one.
        return;
    }
    if (vertexBuffer_.count() != data_.vertices.size()) {
        vertexBuffer_ = {};
        return;
    }
    std::vector<glm::vec4> weights;
    std::vector<glm::ivec4> boneIndices;
    const std::span<std::byte> records = vertexBuffer_.view<std::byte>();
    layout_.write(records, attribute, attributeBytes(attribute, weights, boneIndices));
    if (attribute == VertexAttribute::BlendWeight) {
        layout_.write(records, VertexAttribute::BlendIndices,
                      attributeBytes(VertexAttribute::BlendIndices, weights, boneIndices));
    }
    // Noted after the writes, so that vertexBufferModified() does not take the mesh's own update
    // for an outside one.
    writtenVertexVersion_ = vertexBuffer_.contentVersion();
}

int Mesh::getVertexBufferStride(int stream) const {
    if (stream != 0) {
        Log::error(fmt::format("Mesh '{}': vertex stream {} does not exist; meshes have stream 0 only.", name,
                               stream));
        return 0;
    }
    return layout_.stride();
}

ComputeBuffer Mesh::getVertexBuffer(int stream) {
    if (stream != 0) {
        Log::error(fmt::format("Mesh '{}': vertex stream {} does not exist; meshes have stream 0 only.", name,
                               stream));
        return {};
    }
    // Built only on request. A mesh without vertices returns an invalid buffer, so callers have to
    // check.
    if (!vertexBuffer_.isValid() && !data_.vertices.empty()) {
        vertexBuffer_ = ComputeBuffer(data_.vertices.size(), static_cast<std::size_t>(layout_.stride()),
                                      vertexBufferTarget_);
        packVertices(vertexBuffer_.view<std::byte>());
        writtenVertexVersion_ = vertexBuffer_.contentVersion();
    }
    return vertexBuffer_;
}

void Mesh::setVertexBufferTarget(ComputeBufferType flags) {
    // The vertex flag is added whatever the caller passes; later buffers are created with this
    // target too.
    vertexBufferTarget_ = flags | ComputeBufferType::Vertex;
    // addType() can extend a buffer in use, but when the new target does not cover the flags it
    // already has, the buffer is dropped and getVertexBuffer() makes another.
    if (!hasFlags(vertexBufferTarget_, vertexBuffer_.type())) {
        vertexBuffer_ = {};
    }
    vertexBuffer_.addType(vertexBufferTarget_);
}

bool Mesh::vertexBufferModified() const {
    return vertexBuffer_.isValid() && vertexBuffer_.contentVersion() != writtenVertexVersion_;
}

// Copies the vertex buffer's contents into the mesh's lists, for use after something else has
// written to the buffer. Returns false when there is no buffer; the triangles are not touched.
bool Mesh::readBackVertexBuffer() {
    if (!vertexBuffer_.isValid()) {
        return false;
    }
    const std::span<const std::byte> records = std::as_const(vertexBuffer_).view<const std::byte>();
    const std::size_t n = data_.vertices.size();
    // The lists already have the right length: the layout names only attributes whose lists are
    // filled, and changed() drops the buffer when the vertex count differs.
    const auto read = [&](VertexAttribute attribute, auto& values) {
        layout_.read(records, attribute, std::as_writable_bytes(std::span(values)));
    };
    // Weights and bone indices arrive as separate attributes and are joined again after the loop.
    // Without bone weights both stay empty and that join does nothing.
    std::vector<glm::vec4> weights(data_.boneWeights.empty() ? 0 : n);
    std::vector<glm::ivec4> boneIndices(weights.size());
    for (const VertexAttributeDescriptor& d : layout_.attributes()) {
        switch (d.attribute) {
        case VertexAttribute::Position:
            read(d.attribute, data_.vertices);
            break;
        case VertexAttribute::Normal:
            read(d.attribute, data_.normals);
            break;
        case VertexAttribute::Tangent:
            read(d.attribute, data_.tangents);
            break;
        case VertexAttribute::Color:
            read(d.attribute, data_.colors);
            break;
        case VertexAttribute::BlendWeight:
            read(d.attribute, weights);
            break;
        case VertexAttribute::BlendIndices:
            read(d.attribute, boneIndices);
            break;
        default:
            read(d.attribute, data_.uvs[uvChannel(d.attribute)]);
        }
    }
    for (std::size_t i = 0; i < weights.size(); ++i) {
        data_.boneWeights[i] = {boneIndices[i], weights[i]};
    }
    recalculateBounds();
    // changed() is not called, because the buffer already holds these values; the version still
    // rises so that users of the mesh data notice.
    ++version_;
    writtenVertexVersion_ = vertexBuffer_.contentVersion();
    return true;
}

// Expects an index buffer whose count and stride already match the data; both callers see to that
// first.
void Mesh::writeIndices() {
    if (data_.indexFormat == IndexFormat::UInt32) {
        indexBuffer_.setData(data_.indices);
        return;
    }
    // Narrowing loses nothing, because setIndexFormat() and checkIndices() keep indices above
    // 65535 out of a 16-bit mesh.
    std::vector<std::uint16_t> narrow(data_.indices.begin(), data_.indices.end());
    indexBuffer_.setData(narrow);
}

void Mesh::indicesChanged() {
    ++version_;
    const std::size_t stride = data_.indexFormat == IndexFormat::UInt16 ? 2 : 4;
    // A different index count or a switch between 2 and 4 bytes needs a new buffer, made at the
    // next getIndexBuffer(); otherwise the existing one is refilled.
    if (indexBuffer_.isValid() &&
        (indexBuffer_.count() != data_.indices.size() || indexBuffer_.stride() != stride)) {
        indexBuffer_ = {};
    }
    if (indexBuffer_.isValid()) {
        writeIndices();
    }
}

ComputeBuffer Mesh::getIndexBuffer() {
    if (!indexBuffer_.isValid() && !data_.indices.empty()) {
        const std::size_t stride = data_.indexFormat == IndexFormat::UInt16 ? 2 : 4;
        indexBuffer_ = ComputeBuffer(data_.indices.size(), stride, indexBufferTarget_);
        writeIndices();
    }
    return indexBuffer_;
}

void Mesh::setIndexBufferTarget(ComputeBufferType flags) {
    indexBufferTarget_ = flags | ComputeBufferType::Index;
    // Works as in setVertexBufferTarget(): a buffer whose flags the new target does not cover is
    // dropped, and any other is extended in place.
    if (!hasFlags(indexBufferTarget_, indexBuffer_.type())) {
        indexBuffer_ = {};
    }
    indexBuffer_.addType(indexBufferTarget_);
}

} // namespace engine
