#pragma once

#include "PlumoGroomingTool/authoring/GroomLayer.h"
#include "PlumoGroomingTool/authoring/PainterProperties.h"
#include "engine/storage/Result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace PlumoGroomingTool {

class FurContainer;

/// The groom asset of a fur asset: for each fur layer, in the same order, the grooms of its strands and clump
/// guides, plus the brush settings. Authoring only; nothing at run time of the finished fur reads it.
class GroomContainer {
public:
    /// One new layer, `activeLayerIndex` 0.
    GroomContainer();
    GroomContainer(const GroomContainer&) = delete;
    GroomContainer& operator=(const GroomContainer&) = delete;

    /// Divides authored spacings (strand and clump spacing) before placement.
    float worldScale = 1.0f;
    /// One entry per fur layer, same order as the fur asset's layers.
    std::vector<std::shared_ptr<GroomLayer>> layers;
    /// The layer being edited.
    std::int32_t activeLayerIndex = 0;
    /// The GPU groom buffers must be rebuilt from the arrays.
    bool needsUpdate = false;
    /// New and duplicated layers get the card preset.
    bool isUsingCardPreset = false;

    ///@{
    /// The brush settings, made on first use.
    const std::shared_ptr<PainterProperties>& painterProperties();
    /// Stores the brush settings.
    void setPainterProperties(std::shared_ptr<PainterProperties> properties) {
        painterProperties_ = std::move(properties);
    }
    /// Clamps `activeLayerIndex` into the layers, stores it and returns that layer (null without layers).
    ///@}
    std::shared_ptr<GroomLayer> getActiveLayer();
    /// When `needsUpdate` is set and the active layer has grooms: rebuilds the groom buffers and clears it.
    /// Then, in every case, updates every clump level of every layer.
    void update();
    /// Rebuilds the groom buffer of every layer.
    void recreateGroomBuffer();
    /// Sets `needsUpdate` here and on every clump level of every layer.
    void invalidate();
    /// Appends a layer with the active layer's random multipliers (card preset when in use) and makes it
    /// active.
    void addNewLayer();
    /// Appends a copy of layer `index` (card preset when in use) and makes it active.
    void duplicateLayer(int index);
    /// Disposes layer `index` and removes it; `activeLayerIndex` becomes one less than before.
    void removeLayer(int index);
    /// Starts the readbacks of every layer.
    void copyValuesFromComputeBufferToNativeObject();
    /// Blocks until the running readback conversions of every layer have published.
    void waitForReadbacks();
    /// Releases every layer's buffers.
    void disposeBuffers();
    /// Whether layer 0 has a groom buffer.
    bool isFirstLayerStrandBufferInizialized() const;
    /// The groom buffer of layer `index` (none out of range).
    engine::ComputeBuffer getLayerGroomBuffer(int index) const;
    /// The first layer with `layerId`, or null.
    std::shared_ptr<GroomLayer> getLayerById(const std::string& layerId) const;
    /// Whether any layer is hidden.
    bool hasHiddenLayers() const;
    /// Clears the mask-editing state of every layer.
    void clearApplyTextureState();
    /// Marks the asset as changed since it was last saved.
    void setDirty() { isDirty_ = true; }
    /// Whether the asset changed since it was last saved or loaded.
    bool isDirty() const { return isDirty_; }

    /// Writes the asset to `file` (a "PlumoGroomAsset" document) atomically; `fur` is the fur asset it
    /// belongs to, whose layer and clump counts the grooms must match.
    engine::Status saveToFile(const std::filesystem::path& file, const FurContainer& fur);
    /// Replaces the asset with the one in `file`. A file that is missing, damaged, of another type or
    /// version, with values that are not finite or with groom counts that do not match `fur` fails with a
    /// readable message and leaves the asset as it was.
    engine::Status loadFromFile(const std::filesystem::path& file, const FurContainer& fur);

private:
    std::shared_ptr<PainterProperties> painterProperties_;
    bool isDirty_ = false;
};

} // namespace PlumoGroomingTool
