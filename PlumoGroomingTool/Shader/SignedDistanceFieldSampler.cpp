#include "PlumoGroomingTool/Shader/SignedDistanceFieldSampler.h"

#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>
#include <cmath>

namespace PlumoGroomingTool {

SignedDistanceFieldSampler::SignedDistanceFieldSampler(engine::KernelBindings& bindings, int fieldId)
    : grid_(SignedDistanceGrid::fromBindings(bindings)) {
    field_ = bindings.buffer<const float>(fieldId);
    valid_ = grid_.fitsIn(field_.size(), bindings) && grid_.numCellsX >= 2 && grid_.numCellsY >= 2 &&
             grid_.numCellsZ >= 2 && !field_.empty();
    const glm::mat4 motion = bindings.getMatrix(SDFColliderProperty::FIELD_FROM_WORLD);
    // An unset matrix reads as zero: no motion.
    if (motion[3][3] != 0.0f && motion != glm::mat4(1.0f)) {
        moved_ = true;
        fieldFromWorld_ = motion;
        worldFromField_ = glm::inverse(glm::mat3(motion));
    }
}

SignedDistanceFieldSampler::SignedDistanceFieldSampler(const SignedDistanceGrid& grid,
                                                       std::span<const float> values)
    : grid_(grid), field_(values) {
    valid_ = grid_.cellCount() <= field_.size() && grid_.numCellsX >= 2 && grid_.numCellsY >= 2 &&
             grid_.numCellsZ >= 2 && !field_.empty();
}

std::optional<float> SignedDistanceFieldSampler::distance(const glm::vec3& position) const {
    if (!valid_) {
        return std::nullopt;
    }
    const glm::vec3 u = grid_.toCellCoordinates(position);
    for (int axis = 0; axis < 3; ++axis) {
        if (!(u[axis] >= 0.0f && u[axis] <= static_cast<float>(grid_.cells(axis) - 1))) {
            return std::nullopt;
        }
    }
    return sample(u);
}

glm::vec3 SignedDistanceFieldSampler::gradient(const glm::vec3& position) const {
    const glm::vec3 u = grid_.toCellCoordinates(position);
    glm::vec3 g{0.0f};
    for (int axis = 0; axis < 3; ++axis) {
        glm::vec3 step{0.0f};
        step[axis] = 0.5f;
        g[axis] = sample(u + step) - sample(u - step);
    }
    return g;
}

glm::vec3 SignedDistanceFieldSampler::pushOut(const glm::vec3& worldPosition, float margin) const {
    const glm::vec3 position =
        moved_ ? glm::vec3(fieldFromWorld_ * glm::vec4(worldPosition, 1.0f)) : worldPosition;
    glm::vec3 moved = position;
    for (int i = 0; i < PUSH_STEPS; ++i) {
        const std::optional<float> d = distance(moved);
        if (!d || *d >= margin) {
            break;
        }
        const glm::vec3 g = gradient(moved);
        const float length = glm::length(g);
        const glm::vec3 outward = length > FLAT_GRADIENT ? g / length : glm::vec3(0.0f, 1.0f, 0.0f);
        moved += outward * (margin - *d);
    }
    return moved_ ? worldFromField_ * (moved - position) : moved - position;
}

float SignedDistanceFieldSampler::sample(glm::vec3 u) const {
    glm::ivec3 i0;
    glm::vec3 f;
    for (int axis = 0; axis < 3; ++axis) {
        const float last = static_cast<float>(grid_.cells(axis) - 1);
        u[axis] = std::clamp(u[axis], 0.0f, last);
        i0[axis] = std::min(static_cast<int>(u[axis]), grid_.cells(axis) - 2);
        f[axis] = u[axis] - static_cast<float>(i0[axis]);
    }
    const auto lerpX = [&](int y, int z) { return glm::mix(cell(i0.x, y, z), cell(i0.x + 1, y, z), f.x); };
    const float z0 = glm::mix(lerpX(i0.y, i0.z), lerpX(i0.y + 1, i0.z), f.y);
    const float z1 = glm::mix(lerpX(i0.y, i0.z + 1), lerpX(i0.y + 1, i0.z + 1), f.y);
    return glm::mix(z0, z1, f.z);
}

} // namespace PlumoGroomingTool
