#pragma once

#include "PlumoGroomingTool/runtime/CardMeshProperties.h"
#include "PlumoGroomingTool/runtime/ClumpModifierLayer.h"
#include "PlumoGroomingTool/runtime/HairStrand.h"
#include "PlumoGroomingTool/runtime/RecordReadback.h"
#include "PlumoGroomingTool/runtime/SharedArray.h"
#include "engine/gpu/ComputeBuffer.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class ComputeShader;
class Mesh;
} // namespace engine

namespace PlumoGroomingTool {

class MeshBaker;
class VerletSimulationSettings;

/// One strand layer of a fur asset: its strands, its clump levels and the card every strand is drawn with.
class HairStrandLayer {
public:
    HairStrandLayer();
    ~HairStrandLayer();
    HairStrandLayer(const HairStrandLayer&) = delete;
    HairStrandLayer& operator=(const HairStrandLayer&) = delete;

    /// The layer's strands.
    SharedArray<HairStrand> layerHairStrands;
    /// Clump levels in order: level 0 is the parent level, level j > 0 the child of level j − 1.
    std::vector<std::shared_ptr<ClumpModifierLayer>> clumpsModifiers;
    /// Card shape of this layer.
    CardMeshProperties cardMeshProperties;
    /// Motion settings used when the renderer's per-layer motion settings are on; none by default.
    std::shared_ptr<VerletSimulationSettings> verletSimulationSettings;
    /// Normal blend used when the renderer's per-layer normals are on.
    float sourceMeshNormalToStrandNormalPercent = -1.0f;
    /// Display name.
    std::string layerName;
    /// One `HairStrandStruct` per strand; none for a layer without strands.
    engine::ComputeBuffer hairStrandsBuffer;
    /// The card bake compute shader "MeshBakerFull", loaded on first use and kept.
    std::shared_ptr<engine::ComputeShader> meshBakerComputeShader;

    /// The card mesh every strand of the layer is a copy of; made (with its baker) on first use.
    const std::shared_ptr<engine::Mesh>& CardMesh();
    /// Builds a new card mesh from `cardMeshProperties` and a baker that bakes it once into 64-byte records.
    void recreateCardMesh();
    /// Binds "hairStrandsBuffer" and "cardMesh" (the baked card) on `kernel` and sets
    /// "cardMeshVerticesCount"; builds the strand buffer and the card first when the strand buffer is
    /// missing.
    void passCardMeshPropertiesToComputeShader(int kernel, engine::ComputeShader& computeShader);
    /// The baked card bound as "cardMesh" (no buffer before the card is made).
    engine::ComputeBuffer bakedCard() const;

    /// Uploads every strand, in order, into a new strand buffer (none for a layer without strands).
    void recreateHairStrandsBuffers();
    /// True when the layer has at least one clump level.
    bool hasClumps() const { return !clumpsModifiers.empty(); }
    ///@{
    /// The last clump level (null without clump levels), its point buffer and its attraction buffer.
    std::shared_ptr<ClumpModifierLayer> getLastClumpModifier() const;
    engine::ComputeBuffer getLastClumpModifierBuffer() const;
    engine::ComputeBuffer getLastClumpAttractionBuffer() const;
    ///@}
    /// Starts the readback of the strand buffer into `layerHairStrands`.
    void copyValuesFromComputeBufferToNativeObject();
    /// Blocks until running readback conversions of the strands and of every clump level have published.
    void waitForReadbacks();
    /// With the groom asset's card preset: a constant full-width card of 3 rows of quads. Returns this layer.
    HairStrandLayer& setupCardShape(bool isUsingCardPreset);
    /// Releases the strand buffer, disposes the card baker and every clump level.
    void dispose();
    /// A new layer sharing the strand array, with clones of the clump levels and of the card; motion
    /// settings, normal blend, name and buffers are not copied.
    std::shared_ptr<HairStrandLayer> Clone() const;

private:
    std::shared_ptr<engine::Mesh> cardMesh_;
    std::unique_ptr<MeshBaker> meshBaker_;
    RecordReadback<HairStrandStruct, HairStrand> readback_;
};

} // namespace PlumoGroomingTool
