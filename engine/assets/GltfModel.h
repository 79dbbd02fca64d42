#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AnimationClip;
class GameObject;
class Material;
class Mesh;
class Texture2D;
class Transform;

/// A glTF model converted to engine resources and a node hierarchy (made by `GltfLoader`), in our space
/// (see `GltfLoader` for the conversion). Meshes, materials and textures are shared by every instance.
class GltfModel {
public:
    /// A mesh with one material per sub-mesh (sub-mesh i is the glTF mesh's i-th triangle primitive).
    struct MeshEntry {
        std::shared_ptr<Mesh> mesh;
        std::vector<std::shared_ptr<Material>> materials;
    };

    /// The bones of a skinned mesh: bone i is node `joints[i]`, bind pose i of the mesh belongs to it.
    struct Skin {
        std::string name;
        std::vector<int> joints;
        /// The node the skin is rooted at: the glTF skeleton node, else the nearest common ancestor of
        /// the joints (a joint itself when it is the ancestor of the others).
        int rootBone = -1;
    };

    /// One node: a scene object with its local placement and what it draws.
    struct Node {
        std::string name;
        int parent = -1; ///< -1 for a root
        std::vector<int> children;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
        int mesh = -1; ///< index into `meshes`, -1 for none
        int skin = -1; ///< index into `skins`, -1 for none
        /// Initial weights of the mesh's blend shapes, 100 = in full (empty without blend shapes).
        std::vector<float> blendShapeWeights;
    };

    /// The file's stem; the name of the instances' root object.
    std::string name;
    /// One per glTF mesh, plus a copy for each further skin a mesh is used with (a mesh holds the bind
    /// poses of its skin).
    std::vector<MeshEntry> meshes;
    /// One per glTF material, plus a white "Default" one when a primitive has no material.
    std::vector<std::shared_ptr<Material>> materials;
    /// One per glTF texture (null when the texture has no image we read).
    std::vector<std::shared_ptr<Texture2D>> textures;
    std::vector<Skin> skins;
    std::vector<Node> nodes;
    /// The nodes of the scene shown (the default scene, else the first; all parentless nodes without
    /// scenes).
    std::vector<int> rootNodes;
    /// The index of the scene shown; -1 when the file has no scenes.
    int scene = -1;
    /// The file's animations in file order; a channel's target is a node index.
    std::vector<std::shared_ptr<const AnimationClip>> animations;

    /// Builds a fresh hierarchy: a root object named `name` under `parent` (null: the scene root) with
    /// an object per node reached from `rootNodes`. A node with a skin or blend shapes gets a
    /// `SkinnedMeshRenderer` (bones: the joints' objects, root bone, initial blend-shape weights, local
    /// bounds of the pose it is built in), a node with another mesh a `MeshFilter` and a `MeshRenderer`.
    /// With animations the root gets an `AnimationPlayer` holding them, its targets the nodes' objects;
    /// nothing plays until `play` is called. Indices out of range (a model edited after loading) are
    /// reported and skipped.
    GameObject& instantiate(Transform* parent = nullptr) const;
};

} // namespace engine
