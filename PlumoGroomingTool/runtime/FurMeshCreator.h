#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
class Mesh;
class Transform;
struct BoneWeight;
} // namespace engine

namespace PlumoGroomingTool {

class CardMeshProperties;
class FurContainer;
class HairStrandLayer;
class PlumoRenderersController;

/// Builds the meshes of the fur: the small card every strand of a layer is a copy of, the index list of strip
/// hair, and the export of the current fur into a plain mesh with bone weights.
class FurMeshCreator {
public:
    /// Height of an unscaled card, in world units.
    static constexpr float CARD_MESH_HEIGHT = 0.12f;
    /// Width of an unscaled card, in world units.
    static constexpr float CARD_MESH_WIDTH = 0.19f;
    /// Title of the save dialog of the exported mesh.
    static constexpr std::string_view saveMeshAsset = "Save Mesh Asset";

    /// The card mesh "Fur Card": (X + 1) × (Y + 1) vertices in the local YZ plane (root row at height 0, tip
    /// row at `CARD_MESH_HEIGHT`, width along z scaled by the shape curve), a quadrant of the strand texture
    /// as first UV set, (x, y) as second, colour (move weight, row, 0, 1), and two triangles per quad.
    static std::shared_ptr<engine::Mesh> CreateHairCard(const CardMeshProperties& cardMeshProperties);
    /// The card's width multiplier at `yPercent` of its height: the shape curve there.
    static float getWidthMultiplier(float yPercent, const CardMeshProperties& cardMeshProperties);
    /// The indices of `strandsCount` strip strands of `strandPoints` points each, drawn with two vertices per
    /// point: two triangles per segment, 6 × strandsCount × (strandPoints − 1) indices.
    static std::vector<int> generateTriangleIndicesForStrands(int strandPoints, int strandsCount);

    /// A plain mesh of the current fur: the fur mesh's vertices, copied by the kernel
    /// "MeshBufferToNativeCode" and read back (positions, normals, tangents, colours, four UV sets), and its
    /// index list, 32-bit. The fur renderer runs its create-mesh pass first, so the vertices are in the fur
    /// object's own space. Null, with an error, without a fur mesh or without the copy shader.
    static std::shared_ptr<engine::Mesh> createProceduralMesh(const PlumoRenderersController& controller);
    /// One bone weight per vertex of the exported mesh `newMesh`: the weight of the nearest corner of each
    /// strand's root triangle on `sourceMesh`, layer by layer in fur-mesh vertex order. Empty when the source
    /// has no bone weights.
    static std::vector<engine::BoneWeight> createBoneWeights(const FurContainer& furContainer,
                                                             const engine::Mesh& sourceMesh,
                                                             const engine::Mesh& newMesh);
    /// The bone weight of the corner of strand `hairStrandIndex`'s root triangle nearest to `vertex` (the
    /// first corner on equal distance).
    static engine::BoneWeight cetClosestBoneWeight(const HairStrandLayer& layer, int hairStrandIndex,
                                                   std::span<const glm::vec3> sourceMeshVertices,
                                                   std::span<const engine::BoneWeight> sourceMeshBoneWeights,
                                                   const glm::vec3& vertex);

    /// The object's name followed by "Fur".
    static std::string getFurObjectName(const engine::GameObject& object);
    /// With a `parent`: `furObject` becomes its child and takes `object`'s world position, world rotation and
    /// local scale. Without: `furObject` becomes a child of `object` at its origin, unrotated and unscaled.
    static void setParentAndTransform(const engine::GameObject& object, engine::Transform* parent,
                                      engine::GameObject& furObject);
};

} // namespace PlumoGroomingTool
