#pragma once

#include "PlumoGroomingTool/Shader/SignedDistanceGrid.h"

#include <glm/glm.hpp>
#include <optional>
#include <span>

namespace engine {
class KernelBindings;
}

namespace PlumoGroomingTool {

/// A kernel's read view of a finished signed distance field: trilinear distances between cell centres,
/// their gradient, and the push that moves a point out of the field.
class SignedDistanceFieldSampler {
public:
    SignedDistanceFieldSampler() = default;
    /// The field bound as `fieldId` with the grid of the dispatch's values and the mesh's motion since the
    /// build ("g_FieldFromWorld"). A grid with more cells than the field holds fails the dispatch, so no read
    /// goes past the field.
    SignedDistanceFieldSampler(engine::KernelBindings& bindings, int fieldId);
    /// `values` (x fastest) on `grid`; not valid when the grid needs more cells than `values` holds.
    SignedDistanceFieldSampler(const SignedDistanceGrid& grid, std::span<const float> values);

    /// True when there is a grid of at least 2 cells along every axis to sample.
    bool isValid() const { return valid_; }
    /// The signed distance at `position` (in the field's space); none outside the cell centres of the grid.
    std::optional<float> distance(const glm::vec3& position) const;
    /// The direction of growing distance at `position` (in the field's space; not normalised): the central
    /// difference over one cell.
    glm::vec3 gradient(const glm::vec3& position) const;
    /// The move that brings the world `position` to at least `margin` from the surface, outward along the
    /// gradient (straight up where the gradient vanishes, as at the centre of a ball); zero when it is
    /// already that far out or outside the grid.
    glm::vec3 pushOut(const glm::vec3& position, float margin) const;

    /// True when the mesh moved since its field was built, so positions go through `fieldFromWorld`.
    bool isMoved() const { return moved_; }
    /// World to field space (a rigid motion).
    const glm::mat4& fieldFromWorld() const { return fieldFromWorld_; }
    /// Field to world space, for directions.
    const glm::mat3& worldFromField() const { return worldFromField_; }
    /// The grid of the field.
    const SignedDistanceGrid& grid() const { return grid_; }
    /// The cell values, x fastest.
    std::span<const float> values() const { return field_; }

    /// Newton steps of `pushOut`.
    static constexpr int PUSH_STEPS = 4;
    /// Deeper inside than this many cells, a push step takes its direction from the central difference
    /// (`gradient`) instead of the slope of the cell around the point.
    static constexpr float DEEP_CELLS = 1.0f;
    /// A gradient shorter than this has no direction; the push then goes up.
    static constexpr float FLAT_GRADIENT = 1e-6f;

private:
    /// True when cell coordinates `u` lie between the cell centres of the grid.
    bool inside(const glm::vec3& u) const;
    /// The trilinear value at cell coordinates `u`, clamped to the grid; with `slope`, also its derivative
    /// inside the cell (distance per cell).
    float sample(glm::vec3 u, glm::vec3* slope) const;
    float cell(int x, int y, int z) const { return field_[grid_.cellIndex(x, y, z)]; }

    SignedDistanceGrid grid_;
    std::span<const float> field_;
    glm::mat4 fieldFromWorld_{1.0f};
    glm::mat3 worldFromField_{1.0f};
    bool moved_ = false;
    bool valid_ = false;
};

} // namespace PlumoGroomingTool
