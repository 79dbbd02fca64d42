/*
 * Reads a finished field by blending the eight cells around a point, and moves points out to a
 * margin in repeated steps along the slope. Positions become cell coordinates before they are
 * sampled. The push takes world positions and applies the mesh's motion itself, while the distance
 * and gradient queries expect field space. Only the distance query tests validity, so the other
 * two need a sampler already known to be valid.
 */
#include "PlumoGroomingTool/Shader/SignedDistanceFieldSampler.h"

#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>
#include <cmath>

namespace PlumoGroomingTool {

SignedDistanceFieldSampler::SignedDistanceFieldSampler(engine::KernelBindings& bindings, int fieldId)
    : grid_(SignedDistanceGrid::fromBindings(bindings)) {
    field_ = bindings.buffer<const float>(fieldId);
    // Blending needs two neighbouring cell centres along each axis, hence the minimum of 2.
    valid_ = grid_.fitsIn(field_.size(), bindings) && grid_.numCellsX >= 2 && grid_.numCellsY >= 2 &&
             grid_.numCellsZ >= 2 && !field_.empty();
    const glm::mat4 motion = bindings.getMatrix(SDFColliderProperty::FIELD_FROM_WORLD);
    // An unset matrix reads as zero: no motion.
    if (motion[3][3] != 0.0f && motion != glm::mat4(1.0f)) {
        moved_ = true;
        fieldFromWorld_ = motion;
        // This turns moves, not positions, back to world space, so the translation is left out.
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
    if (!inside(u)) {
        return std::nullopt;
    }
    return sample(u, nullptr);
}

// At the grid's border the samples are clamped, so the difference spans less than a cell and comes
// out shorter; pushOut normalises it and depends on its direction alone.
glm::vec3 SignedDistanceFieldSampler::gradient(const glm::vec3& position) const {
    const glm::vec3 u = grid_.toCellCoordinates(position);
    glm::vec3 g{0.0f};
    for (int axis = 0; axis < 3; ++axis) {
        glm::vec3 step{0.0f};
        step[axis] = 0.5f;
        g[axis] = sample(u + step, nullptr) - sample(u - step, nullptr);
    }
    return g;
}

glm::vec3 SignedDistanceFieldSampler::pushOut(const glm::vec3& worldPosition, float margin) const {
    const glm::vec3 position =
        moved_ ? glm::vec3(fieldFromWorld_ * glm::vec4(worldPosition, 1.0f)) : worldPosition;
    glm::vec3 moved = position;
    // Each pass samples again, because a single step lands on the margin only where the distance
    // grows by exactly one unit per unit moved. With a margin of 0.1 and d = −0.05 the step is
    // 0.15 long.
    for (int i = 0; i < PUSH_STEPS; ++i) {
        const glm::vec3 u = grid_.toCellCoordinates(moved);
        if (!inside(u)) {
            // Steps already made are kept when the point leaves the grid.
            break;
        }
        glm::vec3 slope;
        const float d = sample(u, &slope);
        if (d >= margin) {
            break;
        }
        // Near the surface the field's slope in the cell points out; deep inside, on the ridges between
        // faces, only the wider central difference does.
        const glm::vec3 g = d < -grid_.cellSize * DEEP_CELLS ? gradient(moved) : slope;
        const float length = glm::length(g);
        const glm::vec3 outward = length > FLAT_GRADIENT ? g / length : glm::vec3(0.0f, 1.0f, 0.0f);
        moved += outward * (margin - d);
    }
    return moved_ ? worldFromField_ * (moved - position) : moved - position;
}

bool SignedDistanceFieldSampler::inside(const glm::vec3& u) const {
    for (int axis = 0; axis < 3; ++axis) {
        // Written as a negation so that NaN coordinates count as outside.
        if (!(u[axis] >= 0.0f && u[axis] <= static_cast<float>(grid_.cells(axis) - 1))) {
            return false;
        }
    }
    return true;
}

float SignedDistanceFieldSampler::sample(glm::vec3 u, glm::vec3* slope) const {
    glm::ivec3 i0;
    glm::vec3 f;
    for (int axis = 0; axis < 3; ++axis) {
        const float last = static_cast<float>(grid_.cells(axis) - 1);
        u[axis] = std::clamp(u[axis], 0.0f, last);
        // The last centre is reached from the cell before it: with 4 cells, u = 3 gives i0 = 2 and
        // f = 1, so i0 + 1 stays in range.
        i0[axis] = std::min(static_cast<int>(u[axis]), grid_.cells(axis) - 2);
        f[axis] = u[axis] - static_cast<float>(i0[axis]);
    }
    float c[2][2][2]; // [z][y][x]
    for (int z = 0; z < 2; ++z) {
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                c[z][y][x] = cell(i0.x + x, i0.y + y, i0.z + z);
            }
        }
    }
    const auto lerpX = [&](int y, int z) { return glm::mix(c[z][y][0], c[z][y][1], f.x); };
    const float z0 = glm::mix(lerpX(0, 0), lerpX(1, 0), f.y);
    const float z1 = glm::mix(lerpX(0, 1), lerpX(1, 1), f.y);
    if (slope != nullptr) {
        // The derivative along an axis is the difference between the two opposite faces, blended
        // over the other two axes.
        const auto slopeX = [&](int y, int z) { return c[z][y][1] - c[z][y][0]; };
        slope->x = glm::mix(glm::mix(slopeX(0, 0), slopeX(1, 0), f.y),
                            glm::mix(slopeX(0, 1), slopeX(1, 1), f.y), f.z);
        slope->y = glm::mix(lerpX(1, 0) - lerpX(0, 0), lerpX(1, 1) - lerpX(0, 1), f.z);
        slope->z = z1 - z0;
    }
    return glm::mix(z0, z1, f.z);
}

} // namespace PlumoGroomingTool
