#pragma once

#include "content/pets/PetBlueprint.h"
#include "content/pets/PetGeometry.h"

#include <cstdint>
#include <vector>

namespace content {

/// Writes a generated pet as a binary glTF file (.glb), converted to glTF's right-handed axes: a node
/// "Body" with the skinned mesh and a skin over the bone nodes (rest placement, inverse bind matrices),
/// one material whose base colour texture is the dirty coat, a second texture with the washed coat
/// (textures 0 and 1, named "Dirty" and "Washed"), and the pet's animations. The same pet gives the same
/// bytes.
class PetGltfWriter {
public:
    static std::vector<std::uint8_t> write(const PetBlueprint& blueprint, const PetGeometry& geometry);
};

} // namespace content
