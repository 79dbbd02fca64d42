#pragma once

#include "content/pets/PetBlueprint.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace content {

/// An RGBA8 picture, row 0 at the bottom (texture coordinate v = 0), as the engine's textures keep it.
struct PetImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

/// One animation of a pet: key times and values per bone, sampled linearly.
struct PetClip {
    struct Channel {
        int bone = 0;
        enum class Path { Rotation, Scale } path = Path::Rotation;
        std::vector<float> times;
        /// Rotations as quaternions (x, y, z, w); scales as (x, y, z, 0).
        std::vector<glm::vec4> values;
    };
    std::string name;
    std::vector<Channel> channels;
};

/// A generated pet in the engine's space: a skinned triangle mesh with its texture atlas and animations.
///
/// The texture atlas has one square tile per body piece, in the order of the blueprint's pieces, row by row
/// from v = 0: a capsule is unrolled around its axis (u around, v from its first end to its second), an
/// ellipsoid around its vertical axis. Every piece covers the surface where it is the nearest piece
/// (by `distance`): triangles that straddle two pieces are cut along that boundary, so that each triangle
/// lies in the tile of the piece it lies on and small pieces keep their round outline.
struct PetGeometry {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    /// Unit tangents along u; w is the sign that makes cross(normal, tangent) × w run along v.
    std::vector<glm::vec4> tangents;
    /// The four strongest bones of each vertex and their weights (summing to 1).
    std::vector<glm::u16vec4> joints;
    std::vector<glm::vec4> weights;
    std::vector<int> indices;
    /// The coat before and after washing.
    PetImage dirty;
    PetImage washed;
    /// "Idle" (breathing, tail), "Shake" and "WiggleIdle".
    std::vector<PetClip> clips;

    /// Builds the pet of `blueprint`; the same blueprint gives the same geometry, value for value.
    static PetGeometry generate(const PetBlueprint& blueprint);
    /// Tiles per row (and column) of the atlas of a pet with `parts` pieces.
    static int atlasTiles(std::size_t parts);
    /// Signed distance from `p` to the surface of `part` (negative inside); for an ellipsoid the usual
    /// bound, exact on its surface.
    static float distance(const PetPart& part, glm::vec3 p);
    /// The piece whose tile holds texture coordinate `uv`, -1 outside every piece's tile.
    static int partAt(const PetBlueprint& blueprint, glm::vec2 uv);
};

} // namespace content
