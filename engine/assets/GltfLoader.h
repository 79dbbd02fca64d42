#pragma once

#include "engine/assets/GltfModel.h"
#include "engine/core/Ref.h"
#include "engine/storage/Result.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace engine {

/// glTF 2.0 files (.gltf with .bin files or data URIs, and binary .glb) into a `GltfModel`.
///
/// What is read: every triangle primitive of a mesh becomes a sub-mesh of one `Mesh` with positions,
/// normals, tangents, colours (COLOR_0), UV sets 0..3, bone weights (the four strongest influences of all
/// JOINTS_n/WEIGHTS_n sets, normalised) and morph targets as blend shapes (one frame at weight 100, named
/// after the mesh's "targetNames" extra, else "Target{i}"); skins (joints, root bone, inverse bind
/// matrices as bind poses); the node hierarchy (translation, rotation, scale or a matrix); materials as
/// "Lit" materials with the base colour factor as "_Color" and the base colour texture as "_MainTex"
/// (alpha mode BLEND blends, double-sided kept); textures with their sampler's wrap mode (clamp or
/// repeat) and filter (point for NEAREST). Points and lines are skipped with a warning; strips and fans
/// become triangle lists. Attributes that some primitives of a mesh lack get defaults there: normals and
/// tangents are calculated (tangents need UV set 0, else (1, 0, 0, 1)), colours are white, UVs and bone
/// weights zero. Animations become `AnimationClip`s (channels for translation, rotation, scale and morph
/// target weights, with step, linear or cubic-spline interpolation; other paths are skipped with a warning).
/// Cameras and lights are not read. A file that requires an extension fails and names it (none is supported).
///
/// Space: glTF's axes are right-handed with +y up, +z the model's front and -x its right; ours are
/// left-handed with +x right (see docs/architecture.md). The conversion negates x and changes nothing
/// physically: positions, normals, tangents and morph offsets have x negated; rotations (x, y, z, w)
/// become (x, -y, -z, w); matrices M become S M S with S = diag(-1, 1, 1, 1); triangles are rewound (a
/// glTF front face winds counter-clockwise, ours clockwise); tangent w is negated, so that
/// cross(normal, tangent) × w still points up the image; texture coordinates become (u, 1 - v), since
/// textures keep the image's bottom row as row 0 (`ImageLoader`).
///
/// A file that cannot be used fails with a readable reason and nothing is built: JSON or binary layout
/// errors, missing buffers or images, buffer views or accessors out of range, index or joint indices out
/// of range, accessor types or component types an attribute does not allow, values that are not finite,
/// a node with two parents, a cycle, a hierarchy deeper than `kMaxDepth`, counts that do not match, a mesh
/// without primitives (also when "primitives" is not an array), animation keys that do not increase, a file
/// larger than `kMaxFileBytes`, JSON nested deeper than `kMaxJsonDepth` (checked before it is parsed), a
/// binary file of another version than 2, and properties of the wrong kind (an index, count or list of
/// numbers that is something else, such as a negative byte offset or a matrix of strings).
class GltfLoader {
public:
    /// Deepest node hierarchy accepted (a root has depth 0).
    static constexpr int kMaxDepth = 64;
    /// Most JSON arrays and objects open at once in the file's JSON.
    static constexpr int kMaxJsonDepth = 64;
    /// Most elements one accessor, or one mesh's vertices, may hold.
    static constexpr std::size_t kMaxElements = std::size_t{1} << 24;
    /// Largest file read: the model file and every buffer or image file it refers to.
    static constexpr std::size_t kMaxFileBytes = std::size_t{512} << 20;

    /// The model in the file at `path`, named after the file's stem; buffers and images the file refers
    /// to are looked up next to it. A missing file fails with `StorageError::Missing`, a file that
    /// cannot be used with `StorageError::Unreadable`.
    static Result<GltfModel> load(const std::filesystem::path& path);
    /// The same from the bytes of a .gltf or .glb file (told apart by the binary header); `name` names
    /// the model and the errors, files it refers to are looked up in `baseDirectory`.
    static Result<GltfModel> decode(std::span<const std::uint8_t> bytes, const std::string& name,
                                    const std::filesystem::path& baseDirectory = {});
    /// Loads the file and instantiates it under `parent` (null: the scene root).
    static Result<Ref<GameObject>> loadIntoScene(const std::filesystem::path& path,
                                                 Transform* parent = nullptr);
};

} // namespace engine
