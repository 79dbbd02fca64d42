/*
 * Reads the grid of a dispatch and guards buffer access by comparing its cell count with the
 * buffer's size. The count passes the validity test first, so zero or negative dimensions never
 * enter the product.
 */
#include "PlumoGroomingTool/Shader/SignedDistanceGrid.h"

#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "engine/gpu/KernelBindings.h"

#include <cmath>
#include <fmt/format.h>

namespace PlumoGroomingTool {

SignedDistanceGrid SignedDistanceGrid::fromBindings(const engine::KernelBindings& bindings) {
    return {
        glm::vec3(bindings.getVector(SDFColliderProperty::ORIGIN)),
        bindings.getFloat(SDFColliderProperty::CELL_SIZE), bindings.getInt(SDFColliderProperty::NUM_CELLS_X),
        bindings.getInt(SDFColliderProperty::NUM_CELLS_Y), bindings.getInt(SDFColliderProperty::NUM_CELLS_Z)};
}

bool SignedDistanceGrid::isValid() const {
    return std::isfinite(cellSize) && cellSize > 0.0f && numCellsX > 0 && numCellsY > 0 && numCellsZ > 0 &&
           std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(origin.z);
}

std::size_t SignedDistanceGrid::cellCount() const {
    // Each factor is widened before multiplying: 2048 cells per axis make 8589934592 cells, more
    // than a 32-bit int holds.
    return isValid() ? static_cast<std::size_t>(numCellsX) * static_cast<std::size_t>(numCellsY) *
                           static_cast<std::size_t>(numCellsZ)
                     : 0;
}

bool SignedDistanceGrid::fitsIn(std::size_t fieldCells, engine::KernelBindings& bindings) const {
    // A grid that is not valid counts 0 cells, so it passes here without failing the dispatch.
    if (cellCount() <= fieldCells) {
        return true;
    }
    bindings.fail(fmt::format("the distance-field grid has {} cells, more than the {} of its buffer",
                              cellCount(), fieldCells));
    return false;
}

} // namespace PlumoGroomingTool
