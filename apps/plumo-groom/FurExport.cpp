/*
 * Turns a model and its fur file into one glTF mesh of the fur, bound to the model's skeleton when
 * there is one. The run loads both, attaches the fur to the model's mesh object in a headless
 * application, steps some frames, and then reads the generated strands back as an ordinary mesh.
 * Positions, normals and triangles are mirrored to glTF's axes, and the helpers apply the same
 * mirror to bone placements and bind matrices, so all of them must change together. Helpers append
 * to one shared glTF model and hand back indices into its arrays, which makes the order of
 * appending significant. Nothing reaches the output path until the whole document has been built
 * in memory.
 */
#include "FurExport.h"

#include "PlumoGroomingTool/authoring/PainterUtils.h"
#include "PlumoGroomingTool/runtime/AssetBinding.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurMeshCreator.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "apps/CommandLine.h"
#include "engine/assets/GltfLoader.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/storage/AtomicFile.h"

#include <cstring>
#include <fmt/format.h>
#include <iostream>
#include <map>
#include <sstream>
#include <tiny_gltf.h>

namespace {

using namespace PlumoGroomingTool;

/// Appends `values` to the model's one buffer and returns the accessor that reads them.
template <class T>
int addAccessor(tinygltf::Model& model, const std::vector<T>& values, int componentType, int type,
                int target) {
    auto& bytes = model.buffers[0].data;
    // Pads to a multiple of 4 so that the new view starts aligned for float and 32-bit components:
    // a buffer of 10 bytes grows to 12 and the view begins at offset 12.
    while (bytes.size() % 4 != 0) {
        bytes.push_back(0);
    }
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = bytes.size();
    view.byteLength = values.size() * sizeof(T);
    view.target = target;
    const auto* raw = reinterpret_cast<const unsigned char*>(values.data());
    bytes.insert(bytes.end(), raw, raw + view.byteLength);
    model.bufferViews.push_back(view);
    tinygltf::Accessor accessor;
    accessor.bufferView = static_cast<int>(model.bufferViews.size()) - 1;
    accessor.componentType = componentType;
    accessor.type = type;
    // Counts whole elements, not entries of `values`, because T may be a single component. Joints
    // come as plain 16-bit numbers: 12 of them are 24 bytes, divided by 2 bytes times 4 components
    // gives 3 elements. For a vec3 array the result equals values.size().
    accessor.count = values.size() * sizeof(T) /
                     (tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(componentType)) *
                      tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(type)));
    model.accessors.push_back(accessor);
    return static_cast<int>(model.accessors.size()) - 1;
}

/// S M S with S = diag(-1, 1, 1, 1): between our axes and glTF's (the same both ways).
glm::mat4 flipX(glm::mat4 m) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            // Negates the entries with exactly one index on the x axis; m[0][0] would be negated
            // twice and so stays. A translation of (2, 3, 4) in column 3 becomes (-2, 3, 4),
            // matching what addSkin does to node translations.
            if ((c == 0) != (r == 0)) {
                m[c][r] = -m[c][r];
            }
        }
    }
    return m;
}

/// Adds the skeleton `renderer` deforms its mesh with (its bones, their ancestors below `modelRoot` with
/// their local placements, and `bindposes` as inverse bind matrices) as nodes and a skin of `model`. The
/// skin's index, or -1 when the renderer has no complete skeleton.
int addSkin(tinygltf::Model& model, const engine::SkinnedMeshRenderer& renderer,
            const std::vector<glm::mat4>& bindposes, const engine::Transform& modelRoot) {
    if (renderer.bones.empty() || bindposes.size() != renderer.bones.size()) {
        return -1;
    }
    // Maps each transform to its node, so bones that share ancestors share the nodes too and a
    // transform is added once.
    std::map<const engine::Transform*, int> nodeOf;
    auto addNode = [&](auto& self, const engine::Transform* transform) -> int {
        // The recursion stops at the model root, which gets no node itself; its direct children
        // see parent -1 and become scene roots. A null bone gives -1 as well, which makes the
        // caller give up on the skin.
        if (transform == nullptr || transform == &modelRoot) {
            return -1;
        }
        if (const auto found = nodeOf.find(transform); found != nodeOf.end()) {
            return found->second;
        }
        // The parent must be added before the index is taken: the recursive call can append nodes,
        // and an index read earlier would then point at an ancestor.
        const int parent = self(self, transform->parent());
        const int index = static_cast<int>(model.nodes.size());
        nodeOf[transform] = index;
        tinygltf::Node node;
        node.name = transform->gameObject().name();
        const glm::vec3 p = transform->localPosition();
        const glm::quat q = transform->localRotation();
        const glm::vec3 s = transform->localScale();
        node.translation = {-p.x, p.y, p.z};
        // Mirroring x keeps a rotation about x and reverses those about y and z, hence the two
        // signs. A quarter turn about y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707).
        node.rotation = {q.x, -q.y, -q.z, q.w};
        node.scale = {s.x, s.y, s.z};
        model.nodes.push_back(node);
        if (parent >= 0) {
            model.nodes[static_cast<std::size_t>(parent)].children.push_back(index);
        } else {
            model.scenes[0].nodes.push_back(index);
        }
        return index;
    };
    tinygltf::Skin skin;
    // Joints are pushed in the order of renderer.bones, since both the bone indices in the vertex
    // weights and the inverse bind matrices are matched to them by position.
    for (const auto& bone : renderer.bones) {
        const int joint = addNode(addNode, bone.get());
        if (joint < 0) {
            return -1;
        }
        skin.joints.push_back(joint);
    }
    // The root bone is recorded only if it is already among the added nodes; otherwise the skin's
    // optional skeleton field stays unset.
    if (renderer.rootBone) {
        if (const auto found = nodeOf.find(renderer.rootBone.get()); found != nodeOf.end()) {
            skin.skeleton = found->second;
        }
    }
    std::vector<glm::mat4> inverseBinds;
    for (const glm::mat4& bindpose : bindposes) {
        inverseBinds.push_back(flipX(bindpose));
    }
    // These matrices are neither vertex nor index data, so the view gets target 0, meaning none.
    skin.inverseBindMatrices =
        addAccessor(model, inverseBinds, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4, 0);
    model.skins.push_back(skin);
    return static_cast<int>(model.skins.size()) - 1;
}

} // namespace

// Returns 0 once the file is written, or 1 after printing the reason for a failure.
int FurExport::run(const std::filesystem::path& modelPath, const std::filesystem::path& furPath,
                   const std::filesystem::path& output) {
    using plumo::apps::printError;
    // Checked first, so an unusable output path is reported before any loading or fur generation.
    if (const auto fault = plumo::apps::outputFault(output)) {
        printError(*fault);
        return 1;
    }
    engine::Application app({.headless = true, .fixedFrameStep = 1.0f / 60.0f});
    auto loaded = engine::GltfLoader::load(modelPath);
    if (!loaded) {
        printError(fmt::format("cannot load {}: {}", modelPath.string(), loaded.error()));
        return 1;
    }
    auto fur = std::make_shared<FurContainer>();
    if (const engine::Status status = fur->loadFromFile(furPath); !status) {
        printError(status.error());
        return 1;
    }
    engine::GameObject& modelRoot = loaded->instantiate();
    engine::GameObject* object = PainterUtils::findMeshObject(modelRoot);
    if (object == nullptr) {
        printError(modelPath.string() + " has no mesh the fur belongs to");
        return 1;
    }
    if (const auto mesh = PainterUtils::getMeshWithoutTransform(object)) {
        if (const std::string fault = AssetBinding::furFault(*fur, *mesh); !fault.empty()) {
            printError(fmt::format("the fur of {} does not belong to {}: {}", furPath.string(),
                                   modelPath.string(), fault));
            return 1;
        }
    }
    engine::GameObject::create("Main Camera").addComponent<engine::Camera>();
    // The object is inactive while the component is added and given its container, so the renderer
    // first becomes active with its fur already set.
    object->setActive(false);
    auto& renderer = object->addComponent<FurRenderer>();
    renderer.furContainer = fur;
    object->setActive(true);
    renderer.setIsCreateMeshPass(true);
    // The mesh pass is switched on before these frames, and the controller is read only after
    // them.
    app.runFrames(2);
    const auto mesh = FurMeshCreator::createProceduralMesh(renderer.renderersController);
    const auto source = PainterUtils::getMeshWithoutTransform(object);
    if (!mesh || !source || mesh->vertexCount() == 0) {
        printError("the fur of " + furPath.string() + " has nothing to export");
        return 1;
    }
    const std::vector<engine::BoneWeight> weights = FurMeshCreator::createBoneWeights(*fur, *source, *mesh);

    // Back to glTF's right-handed axes: x negated, triangles rewound, v flipped.
    std::vector<glm::vec3> positions = mesh->vertices();
    std::vector<glm::vec3> normals = mesh->normals();
    std::vector<glm::vec2> uvs = mesh->uv(0);
    for (auto& p : positions) {
        p.x = -p.x;
    }
    for (auto& n : normals) {
        n.x = -n.x;
    }
    for (auto& uv : uvs) {
        uv.y = 1.0f - uv.y;
    }
    std::vector<std::uint32_t> indices;
    for (const int index : mesh->triangles()) {
        indices.push_back(static_cast<std::uint32_t>(index));
    }
    // Negating x turns each triangle inside out, so two corners are swapped to restore its facing:
    // (0, 1, 2) becomes (0, 2, 1).
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        std::swap(indices[t + 1], indices[t + 2]);
    }
    // Starts inverted so that the first vertex replaces both bounds. Taken after the mirroring,
    // because the bounds must describe the stored values: x of -1 and 2 in the mesh gives low.x -2
    // and high.x 1.
    glm::vec3 low(1e30f);
    glm::vec3 high(-1e30f);
    for (const auto& p : positions) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }

    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "plumo-groom export";
    model.buffers.emplace_back();
    model.scenes.emplace_back();
    model.defaultScene = 0;
    // The fur binds to the model's skeleton with the model's own inverse bind matrices: its vertices are
    // in the same object space as the model mesh's. Weights without a skeleton to bind to are left out.
    const auto* skinned = object->getComponent<engine::SkinnedMeshRenderer>();
    const int skin = weights.size() == positions.size() && skinned != nullptr
                         ? addSkin(model, *skinned, source->bindposes(), modelRoot.transform())
                         : -1;
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.attributes["POSITION"] = addAccessor(model, positions, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                   TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
    // glTF requires bounds on POSITION. They are set right here because back() is the position
    // accessor only until the next addAccessor call.
    model.accessors.back().minValues = {low.x, low.y, low.z};
    model.accessors.back().maxValues = {high.x, high.y, high.z};
    // Attributes of one primitive must have equal counts, so normals, and likewise uvs below, are
    // left out unless there is one for each vertex.
    if (normals.size() == positions.size()) {
        primitive.attributes["NORMAL"] = addAccessor(model, normals, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                     TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
    }
    if (uvs.size() == positions.size()) {
        primitive.attributes["TEXCOORD_0"] = addAccessor(model, uvs, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                         TINYGLTF_TYPE_VEC2, TINYGLTF_TARGET_ARRAY_BUFFER);
    }
    if (skin >= 0) {
        // Joint indices refer to the joints of the skin, in the model's order.
        std::vector<std::uint16_t> joints;
        std::vector<glm::vec4> jointWeights;
        for (const engine::BoneWeight& w : weights) {
            for (int i = 0; i < 4; ++i) {
                // Negative bone indices become joint 0; cast directly to 16 bits, -1 would turn
                // into 65535, far beyond the joint list.
                joints.push_back(static_cast<std::uint16_t>(std::max(w.boneIndex[i], 0)));
            }
            jointWeights.push_back(w.weight);
        }
        primitive.attributes["JOINTS_0"] = addAccessor(model, joints, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                                       TINYGLTF_TYPE_VEC4, TINYGLTF_TARGET_ARRAY_BUFFER);
        primitive.attributes["WEIGHTS_0"] = addAccessor(model, jointWeights, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                        TINYGLTF_TYPE_VEC4, TINYGLTF_TARGET_ARRAY_BUFFER);
    }
    primitive.indices = addAccessor(model, indices, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                                    TINYGLTF_TYPE_SCALAR, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    tinygltf::Mesh gltfMesh;
    gltfMesh.name = FurMeshCreator::getFurObjectName(*object);
    gltfMesh.primitives.push_back(primitive);
    model.meshes.push_back(gltfMesh);
    tinygltf::Node node;
    node.name = gltfMesh.name;
    node.mesh = 0;
    // A value of -1 is tinygltf's own mark for a node without a skin.
    node.skin = skin;
    // Takes the index before the push: with 10 skeleton nodes already present, 0 to 9, the fur
    // node is number 10.
    model.scenes[0].nodes.push_back(static_cast<int>(model.nodes.size()));
    model.nodes.push_back(node);

    // The whole file is made in memory (buffers embedded) and written atomically: a failed export leaves
    // whatever was at the output path as it was.
    const bool binary = output.extension() == ".glb";
    std::ostringstream stream;
    if (!tinygltf::TinyGLTF().WriteGltfSceneToStream(&model, stream, !binary, binary)) {
        printError("cannot write " + output.string() + ": the fur mesh cannot be put in glTF");
        return 1;
    }
    if (const engine::Status written = engine::AtomicFile::write(output, stream.str()); !written) {
        printError(written.error());
        return 1;
    }
    std::cout << "exported " << positions.size() << " vertices"
              << (skin < 0 ? "" : fmt::format(" bound to a skin of {} joints", model.skins[0].joints.size()))
              << " to " << output.string() << "\n";
    return 0;
}
