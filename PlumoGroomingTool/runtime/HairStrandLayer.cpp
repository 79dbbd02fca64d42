#include "PlumoGroomingTool/runtime/HairStrandLayer.h"

namespace PlumoGroomingTool {

HairStrandLayer::HairStrandLayer()
    : readback_(&HairStrandStruct::convertToObject, "GPU readback error detected for hairStrandsBuffer.") {}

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
    readback_.request(hairStrandsBuffer, layerHairStrands);
}

void HairStrandLayer::waitForReadbacks() {
    readback_.wait();
    for (const auto& clumpLevel : clumpsModifiers) {
        clumpLevel->waitForReadback();
    }
}

HairStrandLayer& HairStrandLayer::setupCardShape(bool isUsingCardPreset) {
    if (isUsingCardPreset) {
        cardMeshProperties.shapeCurve = engine::AnimationCurve::linear(0.0f, 1.0f, 1.0f, 1.0f);
        cardMeshProperties.cardSubdivisionsY = 3;
    }
    return *this;
}

void HairStrandLayer::dispose() {
    hairStrandsBuffer.release();
    for (const auto& clumpLevel : clumpsModifiers) {
        clumpLevel->dispose();
    }
}

std::shared_ptr<HairStrandLayer> HairStrandLayer::Clone() const {
    auto copy = std::make_shared<HairStrandLayer>();
    copy->layerHairStrands = layerHairStrands;
    for (const auto& clumpLevel : clumpsModifiers) {
        copy->clumpsModifiers.push_back(clumpLevel->Clone());
    }
    copy->cardMeshProperties = cardMeshProperties.Clone();
    return copy;
}

} // namespace PlumoGroomingTool
