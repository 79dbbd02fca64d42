#pragma once

#include "PlumoGroomingTool/authoring/GroomContainer.h"
#include "PlumoGroomingTool/authoring/PainterProperties.h"
#include "PlumoGroomingTool/authoring/PointOnMesh.h"
#include "PlumoGroomingTool/authoring/UndoRecorder.h"
#include "PlumoGroomingTool/runtime/FurMeshCreator.h"
#include "PlumoGroomingTool/runtime/HairStrand.h"
#include "PlumoGroomingTool/runtime/MeshProperties.h"
#include "engine/core/Component.h"
#include "engine/core/Sequence.h"
#include "engine/gpu/ComputeBuffer.h"

#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class ComputeShader;
}

namespace PlumoGroomingTool {

class AddStrandsSequence;
class FurRenderer;

/// The authoring component beside a `FurRenderer`: places strands on the renderer's source mesh, adds and
/// removes layers and clump levels, and grooms the fur with brushes. A dab runs the kernels of
/// "FurCreatorCompute" on the compute-buffer groom records of the groom asset and rewrites the matching
/// strand records of the fur asset, so the renderer shows the change in the next frame; the CPU arrays of
/// both assets are refreshed by readbacks (`copyBuffersToNative`).
class FurCreator : public engine::Component {
public:
    /// The hit used when no brush is applied.
    static constexpr MeshProperties ZERO_RAY_HIT{};
    /// Entries of the smoothing list.
    static constexpr int SMOOTH_LIST_SIZE = 500000;

    FurCreator();
    ~FurCreator() override;

    /// The groom asset being edited.
    std::shared_ptr<GroomContainer> groomContainer;
    /// The groom undo history.
    UndoRecorder undoRecorder;
    /// Brush settings; stored into the groom asset every frame.
    std::shared_ptr<PainterProperties> painterProperties = std::make_shared<PainterProperties>();
    /// Private copy of "FurCreatorCompute".
    std::shared_ptr<engine::ComputeShader> computeShader;
    /// Kernel indices.
    int paintGroomKernel = -1;
    /// Index of "ApplySmoothingKernel".
    int applySmoothingKernel = -1;
    /// Index of "FloodKernel".
    int floodKernel = -1;
    /// The running placement, if any.
    std::shared_ptr<AddStrandsSequence> addStrandsSequence;
    /// The smoothing list (append buffer of 8-byte entries) and its sums (7 integers; element 0 counts the
    /// list entries).
    engine::ComputeBuffer smoothIndicesAndFalloffs;
    /// The smoothing sums (7 integers, indirect-arguments kind).
    engine::ComputeBuffer smoothSumBuffer;
    /// All strands must be derived again from their grooms.
    bool needsUpdate = false;
    /// Seed of the placement jobs (0: the standard scatter; see `PointsOnMeshJob::seed`).
    float placementSeed = 0.0f;
    /// The mesh export in progress, if any (`createMesh`).
    std::shared_ptr<FurMeshCreator> furMeshCreator;
    /// Short user notice, shown by the authoring interface.
    std::function<void(const std::string&)> showToastMessage;

    /// Cleared when the first placement finishes.
    bool IsFirstLoad() const { return isFirstLoad_; }
    /// Sets `IsFirstLoad`.
    void setIsFirstLoad(bool value) { isFirstLoad_ = value; }
    /// A placement is running.
    bool IsFurStrandsProgressVisible() const { return isFurStrandsProgressVisible_; }
    /// Sets `IsFurStrandsProgressVisible`.
    void setIsFurStrandsProgressVisible(bool value) { isFurStrandsProgressVisible_ = value; }
    /// The renderer on the same object (null without one).
    FurRenderer* getFurRenderer() const;

    /// Places strands 0.1 s after the component starts when the active groom layer has none.
    void start() override;
    /// The groom asset's `update()`, buffer rebuilds, re-deriving strands when needed, brush settings.
    void update() override;
    /// Releases the GPU buffers.
    void onDisable() override;

    /// Loads "FurCreatorCompute" as a private copy and finds its kernels (once).
    void loadResources();
    /// `createComputeBuffers()` when the buffers are missing.
    void updateKernels();
    /// Layer 0 has no groom buffer or the smoothing list does not exist.
    bool shouldRecreateBuffers() const;
    /// `needsUpdate` is set and layer 0 has a groom buffer.
    bool shouldUpdateLayerStrands() const;
    /// Makes the smoothing buffers and invalidates the groom asset (the next frame rebuilds its buffers).
    void createComputeBuffers();
    /// Releases the smoothing buffers and the groom asset's buffers.
    void disposeBuffers();

    /// One brush dab of kind `brushMenuType` at the world-space hit `mouseHitPoint`: on every layer when
    /// `isGroomAllLayerAtOnce` is set, else on the active layer.
    void paintGroom(int brushMenuType, const MeshProperties& mouseHitPoint,
                    const glm::vec3& previousMouseHitPoint, const glm::vec3& clickStartHitPoint,
                    bool isSmoothPass);
    /// One dab on layer `layerIndex`: its strands, then its clump levels.
    void paintGroomForLayerWithIndex(int brushMenuType, const MeshProperties& mouseHitPoint,
                                     const glm::vec3& previousMouseHitPoint,
                                     const glm::vec3& clickStartHitPoint, bool isSmoothPass, int layerIndex);
    /// The dab on the strands of fur layer `layerIndex` (nothing without that layer).
    void doPaintStrandsPass(int brushMenuType, const MeshProperties& mouseHitPoint,
                            const glm::vec3& previousMouseHitPoint, const glm::vec3& clickStartHitPoint,
                            bool isSmoothPass, int layerIndex);
    /// The dab on every clump level of fur layer `layerIndex` that has records, groomed by the kernels.
    void doPaintClumpsPass(int brushMenuType, const MeshProperties& mouseHitPoint,
                           const glm::vec3& previousMouseHitPoint, const glm::vec3& clickStartHitPoint,
                           bool isSmoothPass, int layerIndex);
    /// One pass of the paint kernel (and for smoothing, of the smoothing kernel) over one record buffer.
    void paintGroomAndUpdateStrands(int brushMenuType, const MeshProperties& mouseHitPoint,
                                    const glm::vec3& previousMouseHitPoint,
                                    const glm::vec3& clickStartHitPoint, bool isSmoothPass,
                                    const engine::ComputeBuffer& hairStrandsBuffer,
                                    const engine::ComputeBuffer& strandsGroomBuffer, int layerIndex);
    /// The current brush applied to every layer (`isGroomAllLayerAtOnce`) or to the active layer.
    void flood();
    /// The current brush on every strand and clump guide of layer `index`.
    void floodLayerWithIndex(int index);
    /// Derives every strand and clump guide again from its groom, without painting.
    void updateAllLayerStrands();

    /// Binds the brush values of a dab.
    void sendCommonValuesToComputeShader(int brushMenuType, const MeshProperties& mouseHitPoint,
                                         const glm::vec3& previousMouseHitPoint,
                                         const glm::vec3& clickStartHitPoint);
    /// Binds the values of groom layer `layerIndex`.
    void sendLayerValuesToComputeShader(int layerIndex);
    /// Binds the twist brush values.
    void sendTwistValuesToComputeShader();
    /// Binds the sum buffer, strand records, groom records and the baked source mesh on `kernel`.
    void sendBuffersToKernel(int kernel, const engine::ComputeBuffer& hairStrandsBuffer,
                             const engine::ComputeBuffer& strandsGroomBuffer);
    /// Sets "currentLayerStrandsCount" to the strand count of fur layer `layerIndex`.
    void setLayerCount(int layerIndex);
    /// After a layer's settings changed: binds them and re-derives the strands.
    void UpdateRuntimeLayerEdit(int layerIndex);
    /// `value` up to `threshold`, beyond it (value − threshold) × multiplier + threshold.
    static float getInterpolatedWidth(float value, float threshold, float multiplier);

    /// Starts a placement of the active layer (cancelling a running one) when the renderer has a mesh baker
    /// and a fur asset.
    void addStrands();
    /// The renderer has a mesh baker and a fur asset.
    bool needsToAddStrandsAutomatically() const;
    /// Adds a groom layer and places it.
    void addLayer();
    /// Adds a clump level to the active layer and places the layer again.
    void addClump();
    /// Makes layer `index` the one being edited.
    void setActiveLayerIndex(int index);
    /// Toggles whether layer `index` is hidden.
    void hideOrShowLayer(int index);
    /// Snapshots for undo, reads back, and 0.5 s later appends a copy of layer `index` to both assets.
    void duplicateLayer(int index);
    /// Next frame: removes clump level `index` of the active layer from both assets and places again.
    void removeClumpModifier(int index);
    /// Next frame: removes layer `index` from both assets.
    void deleteLayer(int index);
    /// Reads back, then moves every erased strand with its groom to its layer's permanently-deleted lists;
    /// `endAction` runs when done.
    void permanentlyDeleteMaskedStrands(std::function<void()> endAction = {});
    /// Adds one strand (without a groom) under the world-space point `hitPoint` on source triangle
    /// `triangleIndex`.
    void addPreviewStrandAtPosition(const glm::vec3& hitPoint, int triangleIndex);
    /// Switches the fur to the card preset.
    void setCardPreset(const std::string& postfix, bool isAlpha);
    /// Requests the readbacks of the groom asset and of the fur asset's strands and clumps.
    void copyBuffersToNative();
    /// `copyBuffersToNative()` after 1 s, restarting a pending wait.
    void copyBuffersToNativeDelayed();
    /// Starts a mesh export: a new `furMeshCreator`.
    void createMesh() { furMeshCreator = std::make_shared<FurMeshCreator>(); }
    /// Drops the mesh export.
    void cancelMeshCreation() { furMeshCreator.reset(); }
    /// The groom asset's active layer.
    std::shared_ptr<GroomLayer> getActiveLayer() const;
    /// The brush settings.
    const std::shared_ptr<PainterProperties>& getPainterProperties() const { return painterProperties; }
    /// After the host restored `undoRecorder.undoIndex`: applies the snapshot stored there.
    void pushUndo();
    /// Host undo hooks; nothing at run time.
    void registerUndo() {}
    /// Host editor hook; nothing at run time.
    void updateSerializedFurProperties() {}

    /// A new strand rooted at `point`, its texture coordinate from `uvs`.
    static HairStrand createPointAtPosition(const PointOnMesh& point, const std::vector<glm::vec2>& uvs);

private:
    static engine::Sequence autoPlace(FurCreator* self);
    static engine::Sequence delayedCopy(FurCreator* self);
    static engine::Sequence duplicateSequence(FurCreator* self, int index);
    static engine::Sequence deleteSequence(FurCreator* self, int index);
    static engine::Sequence removeClumpSequence(FurCreator* self, int index);
    static engine::Sequence permanentDeleteSequence(FurCreator* self, std::function<void()> endAction);
    /// Raises the fur asset's `recreateAll` and sets `needsUpdate`.
    void recreateFur();

    bool isFirstLoad_ = true;
    bool isFurStrandsProgressVisible_ = false;
    engine::SequenceHandle copyToNativeDelayed_;
};

} // namespace PlumoGroomingTool
