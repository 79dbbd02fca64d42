/*
 * Keeps one layer's strands in step with their GPU copies and supplies the card they are drawn
 * with. Strand data goes up through a buffer built from the array and comes back through an
 * asynchronous readback into the same array. The card mesh and its baker are made on demand, and
 * binding a kernel triggers whatever is still needed. Disposal drops the GPU side but keeps
 * strands and card settings, so a later bind can rebuild from them.
 */
#include "PlumoGroomingTool/runtime/HairStrandLayer.h"

#include "PlumoGroomingTool/Shader/ProceduralFurProperty.h"
#include "PlumoGroomingTool/runtime/FurMeshCreator.h"
#include "PlumoGroomingTool/runtime/MeshBaker.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/render/Mesh.h"
#include "engine/resources/Resources.h"

namespace PlumoGroomingTool {
namespace {

using P = ProceduralFurProperty;

} // namespace

HairStrandLayer::HairStrandLayer()
    : readback_(&HairStrandStruct::convertToObject, "GPU readback error detected for hairStrandsBuffer.") {}

// Defined here because the header only forward-declares `MeshBaker`, and destroying the
// `unique_ptr` needs the complete type.
HairStrandLayer::~HairStrandLayer() = default;

const std::shared_ptr<engine::Mesh>& HairStrandLayer::CardMesh() {
    // Both are tested because `dispose` resets the baker but leaves the mesh in place.
    if (!cardMesh_ || !meshBaker_) {
        recreateCardMesh();
    }
    return cardMesh_;
}

void HairStrandLayer::recreateCardMesh() {
    // The old baker's buffers are released before the baker is replaced.
    if (meshBaker_) {
        meshBaker_->dispose();
    }
    cardMesh_ = FurMeshCreator::CreateHairCard(cardMeshProperties);
    if (!meshBakerComputeShader) {
        meshBakerComputeShader =
            engine::Resources::load<engine::ComputeShader>(ShaderID::MESH_BAKER_FULL_CS_NAME);
    }
    // The baker's constructor already runs the bake, so no separate bake call follows.
    meshBaker_ =
        std::make_unique<MeshBaker>(cardMesh_, meshBakerComputeShader, MeshBaker::FullMeshBufferStride);
}

void HairStrandLayer::passCardMeshPropertiesToComputeShader(int kernel,
                                                            engine::ComputeShader& computeShader) {
    // A layer without strands has no strand buffer by design; it is not rebuilt every frame.
    if (!hairStrandsBuffer.isValid() && !layerHairStrands.empty()) {
        recreateHairStrandsBuffers();
        recreateCardMesh();
    }
    // `CardMesh()` must run before `meshBaker_` is dereferenced below: it creates the baker when
    // there is none.
    const int cardVertices = CardMesh()->vertexCount();
    computeShader.setBuffer(kernel, P::HAIR_STRANDS_BUFFER, hairStrandsBuffer);
    computeShader.setBuffer(kernel, P::CARD_MESH, meshBaker_->bakedMesh);
    computeShader.setInt(P::CARD_MESH_VERTICES_COUNT, cardVertices);
}

engine::ComputeBuffer HairStrandLayer::bakedCard() const {
    return meshBaker_ ? meshBaker_->bakedMesh : engine::ComputeBuffer();
}

void HairStrandLayer::recreateHairStrandsBuffers() {
    hairStrandsBuffer.release();
    hairStrandsBuffer = HairStrandStruct::createBuffer(*layerHairStrands.get());
}

std::shared_ptr<ClumpModifierLayer> HairStrandLayer::getLastClumpModifier() const {
    return clumpsModifiers.empty() ? nullptr : clumpsModifiers.back();
}

engine::ComputeBuffer HairStrandLayer::getLastClumpModifierBuffer() const {
    return clumpsModifiers.empty() ? engine::ComputeBuffer{} : clumpsModifiers.back()->clumpsPositionBuffer;
}

engine::ComputeBuffer HairStrandLayer::getLastClumpAttractionBuffer() const {
    return clumpsModifiers.empty() ? engine::ComputeBuffer{} : clumpsModifiers.back()->clumpAttractionBuffer;
}

void HairStrandLayer::copyValuesFromComputeBufferToNativeObject() {
    // Returns before the strands are updated; call `waitForReadbacks` before relying on the new
    // values.
    readback_.request(hairStrandsBuffer, layerHairStrands);
}

void HairStrandLayer::waitForReadbacks() {
    readback_.wait();
    for (const auto& clumpLevel : clumpsModifiers) {
        clumpLevel->waitForReadback();
    }
}

HairStrandLayer& HairStrandLayer::setupCardShape(bool isUsingCardPreset) {
    // Only the settings change here. A card that already exists keeps its shape until
    // `recreateCardMesh` runs.
    if (isUsingCardPreset) {
        cardMeshProperties.shapeCurve = engine::AnimationCurve::linear(0.0f, 1.0f, 1.0f, 1.0f);
        cardMeshProperties.cardSubdivisionsY = 3;
    }
    return *this;
}

void HairStrandLayer::dispose() {
    hairStrandsBuffer.release();
    if (meshBaker_) {
        meshBaker_->dispose();
        meshBaker_.reset();
    }
    for (const auto& clumpLevel : clumpsModifiers) {
        clumpLevel->dispose();
    }
}

std::shared_ptr<HairStrandLayer> HairStrandLayer::Clone() const {
    // The copy starts without strand buffer or card and builds its own on first bind.
    auto copy = std::make_shared<HairStrandLayer>();
    copy->layerHairStrands = layerHairStrands;
    for (const auto& clumpLevel : clumpsModifiers) {
        copy->clumpsModifiers.push_back(clumpLevel->Clone());
    }
    copy->cardMeshProperties = cardMeshProperties.Clone();
    return copy;
}

} // namespace PlumoGroomingTool
