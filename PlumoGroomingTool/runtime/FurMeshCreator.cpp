/*
 * Builds the card mesh of a strand, makes index lists for strands, and turns fur computed on the
 * GPU into an ordinary mesh with bone weights. For an export, createProceduralMesh reads the
 * vertices back, and createBoneWeights can then take that mesh to give its vertices weights from
 * the source mesh. The weights rely on vertices lying layer by layer, strand by strand and card by
 * card, the order in which FurContainer builds its indices. The methods keep no state between
 * calls.
 */
#include "PlumoGroomingTool/runtime/FurMeshCreator.h"

#include "PlumoGroomingTool/Shader/MeshBakerProperty.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/CardMeshProperties.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/MeshBufferData.h"
#include "PlumoGroomingTool/runtime/PlumoRenderersController.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/render/Mesh.h"
#include "engine/resources/Resources.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace PlumoGroomingTool {

std::shared_ptr<engine::Mesh> FurMeshCreator::CreateHairCard(const CardMeshProperties& cardMeshProperties) {
    const int columns = cardMeshProperties.cardSubdivisionsX;
    const int rows = cardMeshProperties.cardSubdivisionsY;
    // A grid has one more vertex than subdivisions along each axis: 2 columns and 3 rows give 3 ×
    // 4 = 12 vertices and 36 indices. Both subdivisions must be at least 1, because x and y are
    // divided by them.
    const auto count = static_cast<std::size_t>((columns + 1) * (rows + 1));
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec2> uvs2;
    std::vector<glm::vec4> colors;
    vertices.reserve(count);
    uvs.reserve(count);
    uvs2.reserve(count);
    colors.reserve(count);
    for (int i = 0; i <= rows; ++i) {
        const float y = static_cast<float>(i) / static_cast<float>(rows);
        const float width = getWidthMultiplier(y, cardMeshProperties);
        // Row 0 gets 0 whatever the curve holds there, so the root edge carries no movement.
        const float move = i > 0 ? cardMeshProperties.moveCurve.evaluate(y) : 0.0f;
        for (int j = 0; j <= columns; ++j) {
            const float x = static_cast<float>(j) / static_cast<float>(columns);
            // The card lies in the plane x = 0 and is centred on z, so the width multiplier
            // narrows or widens both sides equally.
            vertices.emplace_back(0.0f, y * CARD_MESH_HEIGHT,
                                  width * (x * CARD_MESH_WIDTH - CARD_MESH_WIDTH / 2.0f));
            // The first UV set covers only the lower quarter of UV space, with the far corner at
            // (0.5, 0.5); the second set keeps the full 0 to 1 range.
            uvs.emplace_back(x / 2.0f, y / 2.0f);
            uvs2.emplace_back(x, y);
            // Red carries the movement amount and green the plain row number, not a fraction: a
            // vertex in row 3 stores 3.
            colors.emplace_back(move, static_cast<float>(i), 0.0f, 1.0f);
        }
    }
    std::vector<int> indices;
    indices.reserve(static_cast<std::size_t>(columns * rows * 6));
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            // Lower left vertex of the cell. With 2 columns, the cell at row 1, column 0 has a = 3
            // and gives the triangles 3, 6, 4 and 4, 6, 7, which share the edge 4-6.
            const int a = i * (columns + 1) + j;
            indices.insert(indices.end(),
                           {a, a + columns + 1, a + 1, a + 1, a + columns + 1, a + columns + 2});
        }
    }

    auto mesh = std::make_shared<engine::Mesh>("Fur Card");
    mesh->setVertices(std::move(vertices));
    mesh->setUVs(0, std::move(uvs));
    mesh->setUVs(1, std::move(uvs2));
    mesh->setColors(std::move(colors));
    // 16-bit indices end at 65535, while a card of 256 × 256 subdivisions already has 66049
    // vertices.
    mesh->setIndexFormat(engine::IndexFormat::UInt32);
    mesh->setTriangles(indices);
    // The derived data is computed last because it depends on the vertices and triangles set
    // above.
    mesh->recalculateNormals();
    mesh->recalculateTangents();
    mesh->recalculateBounds();
    return mesh;
}

// Samples the shape curve at a height from 0 at the root to 1 at the tip. The value is not
// clamped; 0 collapses the whole row onto the centre line.
float FurMeshCreator::getWidthMultiplier(float yPercent, const CardMeshProperties& cardMeshProperties) {
    return cardMeshProperties.shapeCurve.evaluate(yPercent);
}

std::vector<int> FurMeshCreator::generateTriangleIndicesForStrands(int strandPoints, int strandsCount) {
    // A strand with fewer than two points has no segments. The total is then 0 and the loop never
    // runs, so the division by segmentsPerStrand cannot meet a zero.
    const int segmentsPerStrand = std::max(strandPoints - 1, 0);
    const int segments = std::max(strandsCount, 0) * segmentsPerStrand;
    std::vector<int> indices;
    indices.reserve(static_cast<std::size_t>(segments) * 6);
    for (int k = 0; k < segments; ++k) {
        const int strand = k / segmentsPerStrand;
        // Each strand point owns two vertices, and a strand has one more point than segments, so
        // adding the strand number skips the last pair of every earlier strand. With 3 points per
        // strand, k = 2 is the first segment of strand 1 and b is 6, just after vertices 0 to 5.
        const int b = 2 * (k + strand);
        indices.insert(indices.end(), {b, b + 2, b + 1, b + 2, b + 3, b + 1});
    }
    return indices;
}

// Copies the fur vertices through a compute shader into a CPU mesh with the same triangles. Logs
// an error and returns null when the mesh, its buffer or the shader is not available.
std::shared_ptr<engine::Mesh>
FurMeshCreator::createProceduralMesh(const PlumoRenderersController& controller) {
    const std::shared_ptr<engine::Mesh> furMesh = controller.hairMesh;
    const std::shared_ptr<engine::ComputeShader> copyShader =
        engine::Resources::load<engine::ComputeShader>("MeshBufferToNativeCode");
    if (!furMesh || !controller.hairMeshBuffer.isValid() || !copyShader) {
        engine::Log::error(furMesh
                               ? "Plumo error: The compute shader MeshBufferToNativeCode is missing; the fur "
                                 "cannot be exported."
                               : "Plumo error: There is no fur mesh to export.");
        return nullptr;
    }
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->setIndexFormat(engine::IndexFormat::UInt32);

    const int count = furMesh->vertexCount();
    engine::ComputeBuffer copied(static_cast<std::size_t>(count), sizeof(MeshBufferData));
    copyShader->setInt(ShaderID::VERTEX_BUFFER_STRIDE, furMesh->getVertexBufferStride(0));
    copyShader->setBuffer(0, MeshBakerProperty::SOURCE_MESH_DATA, controller.hairMeshBuffer);
    copyShader->setBuffer(0, MeshBakerProperty::COPIED_DATA, copied);
    copyShader->dispatch(0, CSThread::toCsGroups(count), 1, 1);
    const std::vector<MeshBufferData> records = copied.getData<MeshBufferData>();
    // The records are already in CPU memory, so the GPU buffer is no longer needed.
    copied.release();

    // Gathers one member of all records into its own vector, as the mesh setters take one array
    // per attribute. The element type follows from the member pointer; front() is only named
    // inside decltype and is not run, so an empty list is fine.
    const auto column = [&records](auto field) {
        std::vector<std::remove_cvref_t<decltype(records.front().*field)>> values;
        values.reserve(records.size());
        for (const MeshBufferData& record : records) {
            values.push_back(record.*field);
        }
        return values;
    };
    mesh->setVertices(column(&MeshBufferData::vertices));
    mesh->setNormals(column(&MeshBufferData::normals));
    mesh->setTangents(column(&MeshBufferData::tangents));
    mesh->setColors(column(&MeshBufferData::colors));
    mesh->setUVs(0, column(&MeshBufferData::uv1));
    mesh->setUVs(1, column(&MeshBufferData::uv2));
    mesh->setUVs(2, column(&MeshBufferData::uv3));
    mesh->setUVs(3, column(&MeshBufferData::uv4));
    // The indices are reused unchanged, which holds only while the copied vertices keep the order
    // of the fur mesh.
    mesh->setTriangles(furMesh->triangles());
    return mesh;
}

// Walks the vertices of newMesh in layer order and finds the strand each belongs to. An unskinned
// source gives an empty result. The strand count comes from the GPU buffer of the layer, so that
// buffer must exist and match the strands newMesh was made from.
std::vector<engine::BoneWeight> FurMeshCreator::createBoneWeights(const FurContainer& furContainer,
                                                                  const engine::Mesh& sourceMesh,
                                                                  const engine::Mesh& newMesh) {
    std::vector<engine::BoneWeight> weights;
    const std::vector<engine::BoneWeight>& sourceWeights = sourceMesh.boneWeights();
    if (sourceWeights.empty()) {
        return weights;
    }
    const std::vector<glm::vec3>& vertices = newMesh.vertices();
    weights.reserve(vertices.size());
    std::size_t offset = 0;
    for (const auto& layer : furContainer.layerStrandsList) {
        const CardMeshProperties& card = layer->cardMeshProperties;
        const std::size_t cardVertices = static_cast<std::size_t>(card.cardSubdivisionsX + 1) *
                                         static_cast<std::size_t>(card.getCardMeshVerticesY());
        const std::size_t layerVertices = layer->hairStrandsBuffer.count() * cardVertices;
        // Dividing by the card size gives the strand: with 12 vertices per card, j = 30 belongs to
        // strand 2. The second condition stops the walk when newMesh has fewer vertices than the
        // layers call for.
        for (std::size_t j = 0; j < layerVertices && offset + j < vertices.size(); ++j) {
            weights.push_back(cetClosestBoneWeight(*layer, static_cast<int>(j / cardVertices),
                                                   sourceMesh.vertices(), sourceWeights,
                                                   vertices[offset + j]));
        }
        offset += layerVertices;
    }
    return weights;
}

// Looks only at the three source vertices recorded with the strand and copies the weight of the
// nearest one, without blending. A strand index outside the layer yields a default weight.
engine::BoneWeight FurMeshCreator::cetClosestBoneWeight(
    const HairStrandLayer& layer, int hairStrandIndex, std::span<const glm::vec3> sourceMeshVertices,
    std::span<const engine::BoneWeight> sourceMeshBoneWeights, const glm::vec3& vertex) {
    const auto strands = layer.layerHairStrands.get();
    if (hairStrandIndex < 0 || static_cast<std::size_t>(hairStrandIndex) >= strands->size()) {
        return {};
    }
    const glm::vec3& triangle = (*strands)[static_cast<std::size_t>(hairStrandIndex)].triangles;
    // The corner's vertex index, or none when the stored float is no vertex of the source.
    const auto vertexIndex = [&](int corner) -> std::optional<std::size_t> {
        const float value = triangle[corner];
        // The smaller size is the limit because the index is used on both spans.
        const std::size_t count = std::min(sourceMeshVertices.size(), sourceMeshBoneWeights.size());
        // Written as a negated comparison so that NaN is refused too; value < 0 would let it
        // through to the integer cast.
        if (!(value >= 0.0f) || value >= static_cast<float>(count)) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(value);
    };
    const std::optional<std::size_t> first = vertexIndex(0);
    // Fallback for when no corner wins the comparison below, for example because none is valid.
    engine::BoneWeight best = first ? sourceMeshBoneWeights[*first] : engine::BoneWeight{};
    float bestDistance = std::numeric_limits<float>::max();
    for (int corner = 0; corner < 3; ++corner) {
        const std::optional<std::size_t> index = vertexIndex(corner);
        if (!index) {
            continue;
        }
        const float distance = glm::distance(sourceMeshVertices[*index], vertex);
        // A strict comparison lets the earlier corner win a tie: distances 0.4, 0.2 and 0.2 select
        // corner 1.
        if (distance < bestDistance) {
            best = sourceMeshBoneWeights[*index];
            bestDistance = distance;
        }
    }
    return best;
}

std::string FurMeshCreator::getFurObjectName(const engine::GameObject& object) {
    return object.name() + "Fur";
}

// With a parent, the fur object is placed under it and takes over the pose of the object. Without
// one, it becomes a child of the object with a neutral local transform and so follows it.
void FurMeshCreator::setParentAndTransform(const engine::GameObject& object, engine::Transform* parent,
                                           engine::GameObject& furObject) {
    engine::Transform& fur = furObject.transform();
    if (parent != nullptr) {
        fur.setParent(parent);
        // Set after setParent, so the world pose is applied under the new parent.
        fur.setPositionAndRotation(object.transform().position(), object.transform().rotation());
        fur.setLocalScale(object.transform().localScale());
        return;
    }
    fur.setParent(&object.transform(), false);
    fur.setLocalPosition(glm::vec3(0.0f));
    // glm::quat takes w first, so this is the identity rotation.
    fur.setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    fur.setLocalScale(glm::vec3(1.0f));
}

} // namespace PlumoGroomingTool
