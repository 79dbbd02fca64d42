#pragma once

#include <cstddef>
#include <glm/glm.hpp>

namespace engine {
class KernelBindings;
}

namespace PlumoGroomingTool {

/// A regular grid of cube cells: its minimum corner, its cell size and its cell counts. Cell (x, y, z) is
/// element x + numCellsX × (y + numCellsY × z) of the field (x fastest); its value stands for the cell's
/// centre.
struct SignedDistanceGrid {
    /// Minimum corner of the grid.
    glm::vec3 origin{0.0f};
    /// Edge length of the cube cells.
    float cellSize = 0.0f;
    ///@{
    /// Cells along x, y and z.
    int numCellsX = 0;
    int numCellsY = 0;
    int numCellsZ = 0;
    ///@}

    /// The grid described by the values "g_Origin", "g_CellSize" and "g_NumCellsX/Y/Z" of a dispatch.
    static SignedDistanceGrid fromBindings(const engine::KernelBindings& bindings);

    /// A positive, finite cell size and at least one cell along every axis.
    bool isValid() const;
    /// numCellsX × numCellsY × numCellsZ (0 for a grid that is not valid).
    std::size_t cellCount() const;
    /// True when the grid's cells fit in a field of `fieldCells` values; otherwise fails the dispatch, so no
    /// kernel reads or writes past the field.
    bool fitsIn(std::size_t fieldCells, engine::KernelBindings& bindings) const;
    /// Cells along one axis (0 = x, 1 = y, 2 = z).
    int cells(int axis) const { return axis == 0 ? numCellsX : axis == 1 ? numCellsY : numCellsZ; }
    /// Element of cell (x, y, z) in the field.
    std::size_t cellIndex(int x, int y, int z) const {
        return static_cast<std::size_t>(x) +
               static_cast<std::size_t>(numCellsX) *
                   (static_cast<std::size_t>(y) +
                    static_cast<std::size_t>(numCellsY) * static_cast<std::size_t>(z));
    }
    /// Centre of cell (x, y, z).
    glm::vec3 cellCentre(int x, int y, int z) const {
        return origin + (glm::vec3(x, y, z) + 0.5f) * cellSize;
    }
    /// `position` in cell units, measured from the centre of cell (0, 0, 0).
    glm::vec3 toCellCoordinates(const glm::vec3& position) const {
        return (position - origin) / cellSize - 0.5f;
    }
};

} // namespace PlumoGroomingTool
