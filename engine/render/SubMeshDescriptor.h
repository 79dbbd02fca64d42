#pragma once

namespace engine {

/// A range of a mesh's index list drawn with one material. `baseVertex` is added to every index of the
/// range when it is drawn (and by `Mesh::getIndices`).
struct SubMeshDescriptor {
    int indexStart = 0;
    int indexCount = 0;
    int baseVertex = 0;

    bool operator==(const SubMeshDescriptor&) const = default;
};

} // namespace engine
