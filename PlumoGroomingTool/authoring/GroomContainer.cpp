/*
 * Holds the groom layers and brush settings, and passes buffer, readback and disposal work on to
 * each layer. Editing changes the CPU arrays and raises needsUpdate; update() later rebuilds the
 * GPU buffers from them, while the readback methods carry data the other way. The active layer
 * index may go out of range between calls and is brought back by getActiveLayer.
 */
#include "PlumoGroomingTool/authoring/GroomContainer.h"

#include "PlumoGroomingTool/authoring/GroomAssetFormat.h"

#include <algorithm>

namespace PlumoGroomingTool {

GroomContainer::GroomContainer() {
    layers.push_back(std::make_shared<GroomLayer>());
}

const std::shared_ptr<PainterProperties>& GroomContainer::painterProperties() {
    if (!painterProperties_) {
        painterProperties_ = std::make_shared<PainterProperties>();
    }
    return painterProperties_;
}

std::shared_ptr<GroomLayer> GroomContainer::getActiveLayer() {
    if (layers.empty()) {
        activeLayerIndex = 0;
        return nullptr;
    }
    // With 2 layers, an index of -1 becomes 0 and 5 becomes 1. removeLayer can leave -1 behind.
    // The empty case has to return earlier, since std::clamp is undefined when the upper bound is
    // below the lower.
    activeLayerIndex = std::clamp(activeLayerIndex, 0, static_cast<std::int32_t>(layers.size()) - 1);
    return layers[static_cast<std::size_t>(activeLayerIndex)];
}

void GroomContainer::update() {
    if (needsUpdate) {
        const auto active = getActiveLayer();
        // While the active layer has no grooms the flag stays set, so a later update() tries
        // again. Once it has some, the buffers of all layers are rebuilt, not just the active one.
        if (active && !active->strandsGroomOneToOne.empty()) {
            recreateGroomBuffer();
            needsUpdate = false;
        }
    }
    for (const auto& layer : layers) {
        for (const auto& level : layer->clumpModifiers) {
            level->update();
        }
    }
}

void GroomContainer::recreateGroomBuffer() {
    for (const auto& layer : layers) {
        layer->recreateGroomBuffer();
    }
}

void GroomContainer::invalidate() {
    for (const auto& layer : layers) {
        for (const auto& level : layer->clumpModifiers) {
            level->needsUpdate = true;
        }
    }
    needsUpdate = true;
}

void GroomContainer::addNewLayer() {
    auto layer = std::make_shared<GroomLayer>();
    if (const auto active = getActiveLayer()) {
        layer->randomRotation = active->randomRotation;
        layer->randomHeight = active->randomHeight;
    }
    // Has to follow the copy above: the preset sets randomRotation to 0, which would otherwise be
    // overwritten by the active layer's value.
    if (isUsingCardPreset) {
        layer->setCardPreset();
    }
    layers.push_back(std::move(layer));
    activeLayerIndex = static_cast<std::int32_t>(layers.size()) - 1;
}

void GroomContainer::duplicateLayer(int index) {
    if (index < 0 || index >= static_cast<int>(layers.size())) {
        return;
    }
    auto copy = layers[static_cast<std::size_t>(index)]->Clone();
    if (isUsingCardPreset) {
        copy->setCardPreset();
    }
    layers.push_back(std::move(copy));
    activeLayerIndex = static_cast<std::int32_t>(layers.size()) - 1;
}

void GroomContainer::removeLayer(int index) {
    if (index < 0 || index >= static_cast<int>(layers.size())) {
        return;
    }
    // Released explicitly because layers are shared: if someone else still holds this one, erasing
    // it here does not run its destructor.
    layers[static_cast<std::size_t>(index)]->disposeBuffers();
    layers.erase(layers.begin() + index);
    activeLayerIndex -= 1;
}

void GroomContainer::copyValuesFromComputeBufferToNativeObject() {
    for (const auto& layer : layers) {
        layer->copyValuesFromComputeBufferToNativeObject();
    }
}

void GroomContainer::waitForReadbacks() {
    for (const auto& layer : layers) {
        layer->waitForReadbacks();
    }
}

void GroomContainer::disposeBuffers() {
    for (const auto& layer : layers) {
        layer->disposeBuffers();
    }
}

bool GroomContainer::isFirstLayerStrandBufferInizialized() const {
    return !layers.empty() && layers.front()->strandsGroomBuffer.isValid();
}

engine::ComputeBuffer GroomContainer::getLayerGroomBuffer(int index) const {
    if (index < 0 || index >= static_cast<int>(layers.size())) {
        return {};
    }
    return layers[static_cast<std::size_t>(index)]->strandsGroomBuffer;
}

std::shared_ptr<GroomLayer> GroomContainer::getLayerById(const std::string& layerId) const {
    for (const auto& layer : layers) {
        if (layer->id == layerId) {
            return layer;
        }
    }
    return nullptr;
}

bool GroomContainer::hasHiddenLayers() const {
    return std::any_of(layers.begin(), layers.end(), [](const auto& layer) { return layer->isHidden; });
}

void GroomContainer::clearApplyTextureState() {
    for (const auto& layer : layers) {
        layer->setIsInApplyTextureMode(false);
    }
}

engine::Status GroomContainer::saveToFile(const std::filesystem::path& file, const FurContainer& fur) {
    engine::Status status = GroomAssetFormat::save(*this, fur, file);
    // A failed write keeps the asset marked as changed.
    if (status) {
        isDirty_ = false;
    }
    return status;
}

engine::Status GroomContainer::loadFromFile(const std::filesystem::path& file, const FurContainer& fur) {
    // Reading into a separate object is what leaves this one untouched when the file is rejected
    // halfway.
    GroomContainer loaded;
    engine::Status status = GroomAssetFormat::load(file, fur, loaded);
    if (!status) {
        return status;
    }
    // The old layers give up their buffers before being replaced, as other holders may keep them
    // alive.
    disposeBuffers();
    worldScale = loaded.worldScale;
    layers = std::move(loaded.layers);
    activeLayerIndex = loaded.activeLayerIndex;
    isUsingCardPreset = loaded.isUsingCardPreset;
    painterProperties_ = std::move(loaded.painterProperties_);
    // The loaded layers have arrays but no groom buffers yet; the next update() builds them.
    needsUpdate = true;
    isDirty_ = false;
    return status;
}

} // namespace PlumoGroomingTool
