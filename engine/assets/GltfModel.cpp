/*
 * Turns the model's node, mesh and skin tables into live scene objects, in passes that share one
 * table from node index to the `Transform` built for it. The first pass creates the hierarchy and
 * fills the table; the second attaches renderers, resolving skin joints through it, so it can only
 * start once every reachable node has its object. Bounds of skinned renderers follow, and the
 * animation player is given the same table as its targets. Bad indices are logged or become null
 * entries, and the build goes on.
 */
#include "engine/assets/GltfModel.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace engine {
namespace {

template <class T>
const T* at(const std::vector<T>& list, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < list.size()
               ? &list[static_cast<std::size_t>(index)]
               : nullptr;
}

} // namespace

GameObject& GltfModel::instantiate(Transform* parent) const {
    detail::Runtime::ConstructionScope scope;
    GameObject& root = GameObject::create(name, parent);
    // Indexed like `nodes`; an entry stays null when its node is not reached from `rootNodes`, and
    // the later passes rely on that.
    std::vector<Transform*> objects(nodes.size(), nullptr);

    // Objects for the nodes, depth first; a node already built (a model edited into a cycle) is skipped.
    std::vector<std::pair<int, Transform*>> pending;
    // Pushed in reverse because the stack pops from the back: roots {0, 3} go in as 3, 0 and are
    // built as 0, 3. Children are pushed the same way, which keeps siblings in their listed order.
    for (auto it = rootNodes.rbegin(); it != rootNodes.rend(); ++it) {
        pending.emplace_back(*it, &root.transform());
    }
    while (!pending.empty()) {
        const auto [index, under] = pending.back();
        pending.pop_back();
        const Node* node = at(nodes, index);
        // The null test must come first: it proves the index is in range before `objects` is read
        // with it.
        if (!node || objects[static_cast<std::size_t>(index)]) {
            Log::error(
                fmt::format("Model '{}': node {} does not exist or is reached twice; skipped.", name, index));
            continue;
        }
        Transform& transform = GameObject::create(node->name, under).transform();
        transform.setLocalPosition(node->position);
        transform.setLocalRotation(node->rotation);
        transform.setLocalScale(node->scale);
        objects[static_cast<std::size_t>(index)] = &transform;
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
            pending.emplace_back(*child, &transform);
        }
    }

    std::vector<SkinnedMeshRenderer*> skinned;
    auto object = [&](int index) -> Transform* {
        const auto i = static_cast<std::size_t>(index);
        return index >= 0 && i < objects.size() ? objects[i] : nullptr;
    };
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        const Node& node = nodes[n];
        Transform* transform = objects[n];
        if (!transform || node.mesh < 0) {
            continue;
        }
        const MeshEntry* entry = at(meshes, node.mesh);
        if (!entry || !entry->mesh) {
            Log::error(fmt::format("Model '{}': node '{}' refers to mesh {}, which does not exist.", name,
                                   node.name, node.mesh));
            continue;
        }
        GameObject& target = transform->gameObject();
        const Skin* skin = at(skins, node.skin);
        if (node.skin >= 0 && !skin) {
            Log::error(fmt::format("Model '{}': node '{}' refers to skin {}, which does not exist.", name,
                                   node.name, node.skin));
        }
        // A node whose skin index is invalid arrives here with a null `skin` and is still drawn,
        // just without bones.
        if (!skin && entry->mesh->blendShapeCount() == 0) {
            target.addComponent<MeshFilter>().setSharedMesh(entry->mesh);
            target.addComponent<MeshRenderer>().setSharedMaterials(entry->materials);
            continue;
        }
        auto& renderer = target.addComponent<SkinnedMeshRenderer>();
        renderer.setSharedMesh(entry->mesh);
        renderer.setSharedMaterials(entry->materials);
        if (skin) {
            for (int joint : skin->joints) {
                // An unresolved joint still adds a null entry, since bone i has to line up with
                // bind pose i: joints {4, 99, 5} in a ten-node model give {object 4, null, object
                // 5}.
                renderer.bones.emplace_back(object(joint));
            }
            renderer.rootBone = object(skin->rootBone);
            skinned.push_back(&renderer);
        }
        // The shorter list decides: with three shapes and two weights, only shapes 0 and 1 are
        // set.
        const int shapes =
            std::min(entry->mesh->blendShapeCount(), static_cast<int>(node.blendShapeWeights.size()));
        for (int s = 0; s < shapes; ++s) {
            renderer.setBlendShapeWeight(s, node.blendShapeWeights[static_cast<std::size_t>(s)]);
        }
    }
    // Culling bounds of the pose as built, in skinning space (the mesh's own bounds are in its bind space).
    for (SkinnedMeshRenderer* renderer : skinned) {
        if (renderer->skin()) {
            renderer->setLocalBounds(*renderer->skinnedBounds());
        }
    }
    if (!animations.empty()) {
        auto& player = root.addComponent<AnimationPlayer>();
        player.clips = animations;
        // Null entries are copied too, so a channel's node index can be used on `targets`
        // unchanged.
        player.targets.assign(objects.begin(), objects.end());
    }
    return root;
}

} // namespace engine
