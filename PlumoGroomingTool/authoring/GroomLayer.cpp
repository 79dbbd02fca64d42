/*
 * Keeps the grooms of one fur layer as a CPU array and as a GPU buffer, together with its clump
 * levels. recreateGroomBuffer uploads the array, and the readback writes the buffer's records into
 * the same array later, so a request has to be followed by a wait before the array is relied on.
 * Buffers are released on disposal and again checked by the destructor.
 */
#include "PlumoGroomingTool/authoring/GroomLayer.h"

#include "PlumoGroomingTool/authoring/GroomId.h"

#include <cmath>

namespace PlumoGroomingTool {

GroomLayer::GroomLayer()
    : id(GroomId::create()),
      readback_(&StrandGroom::convertFromStruct, "GPU readback error detected for Strands.") {}

GroomLayer::~GroomLayer() {
    disposeBuffers();
}

engine::ComputeBuffer GroomLayer::createGroomBuffer(const std::vector<StrandGroom>& grooms) {
    if (grooms.empty()) {
        // Without grooms the result is a default buffer, which is why users of it test isValid()
        // first.
        return {};
    }
    std::vector<StrandGroomStruct> records;
    records.reserve(grooms.size());
    for (const StrandGroom& groom : grooms) {
        records.push_back(StrandGroomStruct::convertToStruct(groom));
    }
    engine::ComputeBuffer buffer(records.size(), StrandGroomStruct::size());
    buffer.setData(records);
    return buffer;
}

std::shared_ptr<GroomLayer> GroomLayer::Clone() const {
    // The copy keeps the new id from its constructor, so lookups by id can tell the two apart. Its
    // groom buffer is not copied either and has to be built by recreateGroomBuffer.
    auto copy = std::make_shared<GroomLayer>();
    copy->distanceBetweenStrands = distanceBetweenStrands;
    copy->minHeight = minHeight;
    copy->maxHeight = maxHeight;
    copy->minWidth = minWidth;
    copy->maxWidth = maxWidth;
    copy->randomRotation = randomRotation;
    copy->randomHeight = randomHeight;
    for (const auto& level : clumpModifiers) {
        copy->clumpModifiers.push_back(level->Clone());
    }
    copy->strandsGroomOneToOne = strandsGroomOneToOne;
    copy->permanentlyDeletedGrooms = permanentlyDeletedGrooms;
    copy->permanentlyDeletedStrands = permanentlyDeletedStrands;
    copy->isHidden = isHidden;
    copy->maskTexture = maskTexture;
    return copy;
}

void GroomLayer::addClumpModifier() {
    auto level = std::make_shared<ClumpGroomModifier>();
    // Each new level is twice as fine as the last: 0.05, then 0.025, then 0.0125.
    level->clumpsSpacing = clumpModifiers.empty() ? 0.05f : clumpModifiers.back()->clumpsSpacing * 0.5f;
    clumpModifiers.push_back(std::move(level));
}

void GroomLayer::removeClumpModifier(int index) {
    if (index < 0 || index >= static_cast<int>(clumpModifiers.size())) {
        return;
    }
    clumpModifiers[static_cast<std::size_t>(index)]->disposeBuffer();
    clumpModifiers.erase(clumpModifiers.begin() + index);
}

void GroomLayer::recreateGroomBuffer() {
    if (strandsGroomBuffer.isValid()) {
        strandsGroomBuffer.release();
    }
    strandsGroomBuffer = createGroomBuffer(*strandsGroomOneToOne.get());
}

void GroomLayer::disposeBuffers() {
    if (strandsGroomBuffer.isValid()) {
        strandsGroomBuffer.release();
    }
    // Drops the released handle, so a second call, such as the destructor's, finds nothing to
    // release.
    strandsGroomBuffer = {};
    for (const auto& level : clumpModifiers) {
        level->disposeBuffer();
    }
}

std::shared_ptr<ClumpGroomModifier> GroomLayer::getModifierById(const std::string& modifierId) const {
    for (const auto& level : clumpModifiers) {
        if (level->id == modifierId) {
            return level;
        }
    }
    return nullptr;
}

void GroomLayer::setCardPreset() {
    distanceBetweenStrands = 0.007f;
    maxWidth = 0.19f;
    randomRotation = 0.0f;
}

std::vector<StrandGroom> GroomLayer::getExistingGroomsAndPermanentlyDeleted() const {
    std::vector<StrandGroom> grooms = *strandsGroomOneToOne.get();
    // Fetched once so that both iterators below come from the same array. The deleted grooms go
    // after the existing ones, which keep their indices.
    const auto deleted = permanentlyDeletedGrooms.get();
    grooms.insert(grooms.end(), deleted->begin(), deleted->end());
    return grooms;
}

void GroomLayer::clearPermanentlyDeletedBackup() {
    // Both lists are emptied together because readLayer refuses a file where their lengths differ.
    permanentlyDeletedGrooms.set(std::vector<StrandGroom>{});
    permanentlyDeletedStrands.set(std::vector<HairStrand>{});
}

float GroomLayer::TempDistanceBetweenStrands() {
    // -1 means no value has been captured yet; the first call takes the current spacing.
    if (tempDistanceBetweenStrands_ == -1.0f) {
        tempDistanceBetweenStrands_ = distanceBetweenStrands;
    }
    return tempDistanceBetweenStrands_;
}

bool GroomLayer::isDistanceBetweenStrandsUndoPerformed() {
    // If this call is the one that captures the spacing, both values are equal and the answer is
    // false.
    return std::abs(static_cast<double>(TempDistanceBetweenStrands()) - distanceBetweenStrands) >
           FLOAT_COMPARISON_TOLERANCE;
}

void GroomLayer::copyValuesFromComputeBufferToNativeObject() {
    for (const auto& level : clumpModifiers) {
        level->copyValuesFromComputeBufferToNativeObject();
    }
    readback_.request(strandsGroomBuffer, strandsGroomOneToOne);
}

void GroomLayer::waitForReadbacks() {
    // The levels run readbacks of their own, so waiting for the layer's alone would leave their
    // arrays possibly out of date.
    for (const auto& level : clumpModifiers) {
        level->waitForReadback();
    }
    readback_.wait();
}

} // namespace PlumoGroomingTool
