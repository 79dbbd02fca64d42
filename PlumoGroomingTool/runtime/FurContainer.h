#pragma once

#include "PlumoGroomingTool/runtime/FurLodProperties.h"
#include "PlumoGroomingTool/runtime/HairStrandLayer.h"
#include "engine/core/Event.h"
#include "engine/gpu/ComputeBuffer.h"
#include "engine/storage/Result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class ComputeShader;
class Mesh;
} // namespace engine

namespace PlumoGroomingTool {

/// A fur asset: strand layers, level-of-detail rows and a culling distance, shared by reference between the
/// fur renderers that draw it and the authoring tool that edits it. At run time it turns its layers into
/// compute buffers and builds the fur mesh's index list.
class FurContainer {
public:
    /// A new asset with a fresh random `id`, no layers and no level-of-detail rows.
    FurContainer();
    FurContainer(const FurContainer&) = delete;
    FurContainer& operator=(const FurContainer&) = delete;

    /// Identity of the asset; renderers rebuild when it changes.
    std::int32_t id = 0;
    /// The layers, drawn in this order; the order also fixes the order of their vertices in the fur mesh.
    std::vector<std::shared_ptr<HairStrandLayer>> layerStrandsList;
    /// The level-of-detail rows (made by `initLods`).
    std::vector<FurLodProperties> furLods;
    /// Camera distance beyond which the whole fur is culled, on a model of
    /// `FurLodProperties::kReferenceModelSize` (scaled with the model like the level start distances).
    float culledDistance = 1000.0f;
    /// Raised to make every listening renderer rebuild.
    engine::Event<> recreateAll;
    /// Identifier of the groom asset that belongs to this fur.
    std::string groomContainerGuid;
    /// Stored scale of the asset; not read at run time.
    float worldScale = 1.0f;

    /// Compute buffers and the index list must be rebuilt at the next `update()`.
    bool NeedsUpdate = false;
    /// The fur mesh index list built by `initLodTriangleIndices`.
    std::vector<int> TriangleIndexArray;

    /// When `NeedsUpdate` is set: rebuilds every compute buffer and the index list.
    void update();
    /// Recreates the strand buffer of every layer.
    void recreateHairStrandsBuffers();
    /// Refills the attraction buffer of every clump level of every layer.
    void updateClumpAttrationCurveBuffer();
    /// Makes the three default level-of-detail rows when there are none; otherwise leaves them alone.
    void initLods();
    /// `initLods()`, then `TriangleIndexArray` = the indices of every strand's card, layer by layer: strand s
    /// of a layer owns the vertices [layer start + s × V, layer start + (s + 1) × V) of its card of V
    /// vertices.
    void initLodTriangleIndices(const std::vector<std::shared_ptr<HairStrandLayer>>& layers);
    /// The card's own indices repeated for `hairStrandsCount` strands, strand s shifted by
    /// `offset` + s × (card vertex count). `skipStrandCount` is not used.
    static std::vector<int> createProceduralTrianglesIndices(const engine::Mesh& mesh, int hairStrandsCount,
                                                             int skipStrandCount, int offset);
    /// The fur mesh's vertex count: the sum over layers of card vertices × strands, at least 1.
    int getCombinedVerticesCount();
    /// Rebuilds the card mesh of every layer.
    void recreateCardMeshes();
    /// Strand count of layer min(`index`, layer count − 1); 0 without layers.
    int getLayerStrandsCount(int index) const;
    /// The strand buffer of layer `index` (none when there is no such layer).
    engine::ComputeBuffer getLayerStrandsBuffer(int index) const;
    /// Runs the clump kernel for every clump level of every layer, parent levels first, with `sourceMesh` the
    /// renderer's baked source mesh buffer.
    void dispatchClumpsKernel(engine::ComputeShader& computeShader, int updateClumpsKernel,
                              const engine::ComputeBuffer& sourceMesh);
    /// Starts the readback of every layer's strand buffer.
    void copyValuesFromComputeBufferToNativeObject();
    /// Starts the readback of every clump level's clump buffer.
    void copyClumpValuesFromComputeBufferToNativeObject();
    /// Blocks until every running readback conversion has published its array.
    void waitForReadbacks();
    /// Disposes layer `index` and removes it, keeping the order of the others.
    void removeLayer(int index);
    /// Appends a `Clone()` of layer `index`.
    void duplicateLayer(int index);
    /// Disposes clump level `clumpIndex` of layer `layerIndex` and removes it.
    void removeClumpModifier(int layerIndex, int clumpIndex);
    /// Disposes every layer's buffers.
    void disposeBuffers();
    /// Gives the asset a new random `id`.
    void regenerateID();

    /// Writes the persisted fields to `file` (a "PlumoFurAsset" document) atomically.
    engine::Status saveToFile(const std::filesystem::path& file) const;
    /// Replaces the persisted fields with those in `file` and sets `NeedsUpdate`. A file that is missing,
    /// unreadable, of another type or version, or that holds values out of range fails with a readable
    /// message and leaves the asset as it was.
    engine::Status loadFromFile(const std::filesystem::path& file);
};

} // namespace PlumoGroomingTool
