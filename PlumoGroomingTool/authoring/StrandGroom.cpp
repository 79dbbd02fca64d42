/*
 * Supplies the neutral groom and converts between the authoring class and its GPU record. Both
 * conversions pass the ten values by position, so the constructor's parameters and the record's
 * fields must keep the same order; two swapped neighbours of equal type would still compile.
 */
#include "PlumoGroomingTool/authoring/StrandGroom.h"

namespace PlumoGroomingTool {

StrandGroom::StrandGroom(const glm::vec2& flowDirectionRoot_, const glm::vec2& flowDirectionBend_,
                         const glm::vec2& flowDirectionOrientation_, const glm::vec2& scale_, float raise_,
                         float isErased_, float windContribution_, float clumpMask_, const glm::vec4& twist_,
                         const glm::vec4& overrideColor_)
    : flowDirectionRoot(flowDirectionRoot_), flowDirectionBend(flowDirectionBend_),
      flowDirectionOrientation(flowDirectionOrientation_), scale(scale_), raise(raise_), isErased(isErased_),
      windContribution(windContribution_), clumpMask(clumpMask_), twist(twist_),
      overrideColor(overrideColor_) {}

StrandGroom StrandGroom::zero() {
    // Neutral is 0.49 rather than 0, so a default-constructed groom, all zeros, is no substitute
    // for this one.
    const glm::vec2 neutral(0.49f);
    return {neutral, neutral, neutral, neutral,         1.0f,
            0.0f,    1.0f,    1.0f,    glm::vec4(0.0f), {0.0f, 0.0f, 0.0f, 1.0f}};
}

StrandGroom StrandGroom::convertFromStruct(const StrandGroomStruct& r) {
    return {r.flowDirectionRoot,
            r.flowDirectionBend,
            r.flowDirectionOrientation,
            r.scale,
            r.raise,
            r.isErased,
            r.windContribution,
            r.clumpMask,
            r.twist,
            r.overrideColor};
}

StrandGroom StrandGroom::Clone() const {
    StrandGroom copy = *this;
    // A strand that inherits the groom of an erased one starts out visible, with its other values
    // kept.
    copy.isErased = 0.0f;
    return copy;
}

// The braces fill the record in declaration order, so reordering its fields means reordering this
// list too.
StrandGroomStruct StrandGroomStruct::convertToStruct(const StrandGroom& g) {
    return {g.flowDirectionRoot,
            g.flowDirectionBend,
            g.flowDirectionOrientation,
            g.scale,
            g.raise,
            g.isErased,
            g.windContribution,
            g.clumpMask,
            g.twist,
            g.overrideColor};
}

} // namespace PlumoGroomingTool
