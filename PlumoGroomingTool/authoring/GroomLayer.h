#pragma once

#include "PlumoGroomingTool/authoring/ClumpGroomModifier.h"
#include "PlumoGroomingTool/authoring/StrandGroom.h"
#include "PlumoGroomingTool/authoring/StrandGroomStruct.h"
#include "PlumoGroomingTool/runtime/HairStrand.h"
#include "PlumoGroomingTool/runtime/RecordReadback.h"
#include "PlumoGroomingTool/runtime/SharedArray.h"
#include "engine/gpu/ComputeBuffer.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Texture2D;
}

namespace PlumoGroomingTool {

/// The groom of one fur layer: one groom per strand, in the order of the fur layer's strands, the clump
/// levels' grooms, and the values the paint kernel scales them with.
class GroomLayer {
public:
    /// Tolerance of the spacing comparisons.
    static constexpr double FLOAT_COMPARISON_TOLERANCE = 1e-9;

    /// The defaults, a new `id` and no grooms.
    GroomLayer();
    ~GroomLayer();
    GroomLayer(const GroomLayer&) = delete;
    GroomLayer& operator=(const GroomLayer&) = delete;

    /// Authored strand spacing (placement turns it into the job spacing).
    float distanceBetweenStrands = 0.0007f;
    ///@{
    /// Strand height range of the paint kernel.
    float minHeight = 0.0f;
    /// Upper end of the strand height range.
    float maxHeight = 2.0f;
    ///@}
    ///@{
    /// Strand width range of the paint kernel.
    float minWidth = 0.0f;
    /// Upper end of the strand width range.
    float maxWidth = 0.021f;
    ///@}
    /// Random rotation multiplier of the paint kernel.
    float randomRotation = 1.0f;
    /// Random height multiplier of the paint kernel.
    float randomHeight = 1.0f;
    /// Clump levels, coarsest first.
    std::vector<std::shared_ptr<ClumpGroomModifier>> clumpModifiers;
    /// One groom per strand of the fur layer, same order.
    SharedArray<StrandGroom> strandsGroomOneToOne;
    /// Grooms of strands removed by permanent deletion, kept until the next placement finishes.
    SharedArray<StrandGroom> permanentlyDeletedGrooms;
    /// The strands removed that way, same order.
    SharedArray<HairStrand> permanentlyDeletedStrands;
    /// The layer is hidden while grooming.
    bool isHidden = false;
    /// Placement mask (red channel).
    std::shared_ptr<engine::Texture2D> maskTexture;
    /// `StrandGroomStruct` records of `strandsGroomOneToOne`.
    engine::ComputeBuffer strandsGroomBuffer;
    /// Stable identity used by the undo history.
    std::string id;

    ///@{
    /// The layer is being edited through its mask texture.
    bool isInApplyTextureMode() const { return isInApplyTextureMode_; }
    /// Sets `isInApplyTextureMode()`.
    void setIsInApplyTextureMode(bool value) { isInApplyTextureMode_ = value; }
    ///@}

    /// A buffer of the records of `grooms`, in order (none for no grooms).
    static engine::ComputeBuffer createGroomBuffer(const std::vector<StrandGroom>& grooms);

    /// A new layer (own new `id`) with the same settings, clones of the clump levels, the same groom and
    /// permanently-deleted arrays, `isHidden` and mask; no buffer.
    std::shared_ptr<GroomLayer> Clone() const;
    /// Appends a clump level with half the last level's spacing (0.05 for the first).
    void addClumpModifier();
    /// Disposes clump level `index` and removes it (nothing for an index out of range).
    void removeClumpModifier(int index);
    /// Replaces the buffer with one holding the current grooms (none for a layer without grooms).
    void recreateGroomBuffer();
    /// Releases the layer's buffer and every clump level's.
    void disposeBuffers();
    /// The first clump level with `modifierId`, or null.
    std::shared_ptr<ClumpGroomModifier> getModifierById(const std::string& modifierId) const;
    /// The card preset: spacing 0.007, `maxWidth` 0.19, no random rotation.
    void setCardPreset();
    /// `strandsGroomOneToOne` followed by the permanently-deleted grooms.
    std::vector<StrandGroom> getExistingGroomsAndPermanentlyDeleted() const;
    /// Drops both permanently-deleted arrays.
    void clearPermanentlyDeletedBackup();
    ///@{
    /// Copies of the permanently-deleted arrays.
    std::vector<StrandGroom> getPermanentlyDeletedGrooms() const { return *permanentlyDeletedGrooms.get(); }
    /// A copy of the permanently deleted strands.
    std::vector<HairStrand> getPermanentlyDeletedStrands() const { return *permanentlyDeletedStrands.get(); }
    ///@}
    ///@{
    /// The spacing last seen by the authoring interface (taken from `distanceBetweenStrands` on first use).
    float TempDistanceBetweenStrands();
    /// Stores the spacing seen by the authoring interface.
    void setTempDistanceBetweenStrands(float value) { tempDistanceBetweenStrands_ = value; }
    ///@}
    /// Whether the remembered spacing differs from `distanceBetweenStrands` (the host's undo changed it).
    bool isDistanceBetweenStrandsUndoPerformed();
    /// Whether there is at least one clump level.
    bool hasClumpLayer() const { return !clumpModifiers.empty(); }
    /// Starts the readbacks of every clump level, then of the layer's buffer into `strandsGroomOneToOne`.
    void copyValuesFromComputeBufferToNativeObject();
    /// Blocks until running readback conversions of the layer and its clump levels have published.
    void waitForReadbacks();

private:
    bool isInApplyTextureMode_ = false;
    float tempDistanceBetweenStrands_ = -1.0f;
    RecordReadback<StrandGroomStruct, StrandGroom> readback_;
};

} // namespace PlumoGroomingTool
