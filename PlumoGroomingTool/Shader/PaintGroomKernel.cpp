/*
 * Applies one brush dab to groom records and rebuilds the strands that depend on them. Binding
 * decides between painting, smoothing and neither; a thread then weighs its record's root against
 * the brush. Painting changes the thread's own groom, while smoothing leaves it as it is and only
 * gathers a list and shared sums. The strand is derived last, so it sees the painted groom.
 */
#include "PlumoGroomingTool/Shader/PaintGroomKernel.h"

#include "PlumoGroomingTool/authoring/PaintType.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace PlumoGroomingTool {

PaintGroomKernel::PaintGroomKernel()
    : ComputeKernel(std::string(FurCreatorProperty::PAINT_GROOM_KERNEL),
                    {CSThread::GROUP_SIZE_EDITOR, 1, 1}) {}

void PaintGroomKernel::bind(engine::KernelBindings& bindings) {
    using P = FurCreatorProperty;
    brush_ = GroomBrush::fromBindings(bindings);
    // A brush kind outside the known range turns painting off, but strands are still derived.
    paint_ = bindings.isKeywordEnabled(P::PAINT_GROOM) && brush_.brushMenuType >= 0 &&
             brush_.brushMenuType < PAINT_TYPE_COUNT;
    smoothing_ = paint_ && brush_.brushMenuType == static_cast<int>(PaintType::SMOOTH);
    isHairStrand_ = bindings.isKeywordEnabled(P::IS_HAIR_STRAND);
    strands_ = bindings.buffer<HairStrandStruct>(P::STRAND_PROPERTIES);
    grooms_ = bindings.buffer<StrandGroomStruct>(P::STRAND_GROOMS_BUFFER);
    sourceMesh_ = bindings.buffer<const MeshProperties>(P::SOURCE_MESH);
    sums_ = bindings.buffer<int>(P::SMOOTH_SUM_BUFFER);
    smoothList_ = bindings.appendBuffer<SmoothEntry>(P::SMOOTH_INDICES_AND_FALLOFFS);
    // Smoothing writes elements 0 to 6, so the size is checked once here, before any thread runs.
    if (smoothing_ && sums_.size() < static_cast<std::size_t>(P::SMOOTH_SUM_COUNT)) {
        bindings.fail("\"smoothSumBuffer\" holds fewer than 7 sums");
    }
    const auto requested =
        static_cast<std::size_t>(std::max(bindings.getInt(P::CURRENT_LAYER_STRANDS_COUNT), 0));
    count_ = std::min({requested, strands_.size(), grooms_.size()});
}

void PaintGroomKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t i = thread.dispatchThreadId.x;
    if (i >= count_) {
        return;
    }
    StrandGroomStruct groom = grooms_[i];
    if (paint_) {
        const GroomBrush::Root root = GroomBrush::rootOf(strands_[i], sourceMesh_);
        const float weight = brush_.weightAt(root);
        if (weight > 0.0f && smoothing_) {
            // The sums grow only when the list accepts the entry, so a full list does not leave
            // them counting records it lacks.
            if (smoothList_.append({static_cast<std::int32_t>(i), weight})) {
                const auto add = [this](int element, float value) {
                    // Many threads add to the same elements, hence the atomic. Values are stored
                    // as scaled integers: 0.5 adds half of the scale, and anything outside 0 to 1
                    // is clamped first. Relaxed order suffices because only the totals matter.
                    std::atomic_ref<int>(sums_[static_cast<std::size_t>(element)])
                        .fetch_add(static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) *
                                                                FurCreatorProperty::SMOOTH_SUM_SCALE)),
                                   std::memory_order_relaxed);
                };
                // A plain count of entries, so it is added without the scale.
                std::atomic_ref<int>(sums_[0]).fetch_add(1, std::memory_order_relaxed);
                add(1, weight);
                add(2, weight * groom.flowDirectionRoot.x);
                add(3, weight * groom.flowDirectionRoot.y);
                add(4, weight * groom.scale.x);
                add(5, weight * groom.scale.y);
                add(6, weight * groom.raise);
            }
        } else if (weight > 0.0f) {
            groom = brush_.apply(groom, weight, root);
            grooms_[i] = groom;
        }
    }
    // Runs for records the brush missed as well, so a dispatch without painting still refreshes
    // every strand from its groom.
    strands_[i] = brush_.derive(groom, strands_[i], isHairStrand_);
}

} // namespace PlumoGroomingTool
