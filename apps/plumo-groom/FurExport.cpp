#include "FurExport.h"

#include "PlumoGroomingTool/authoring/PainterUtils.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurMeshCreator.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "engine/assets/GltfLoader.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"

#include <cstring>
#include <iostream>
#include <tiny_gltf.h>

namespace {

using namespace PlumoGroomingTool;

/// Appends `values` to the model's one buffer and returns the accessor that reads them.
template <class T>
int addAccessor(tinygltf::Model& model, const std::vector<T>& values, int componentType, int type,
                int target) {
    auto& bytes = model.buffers[0].data;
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
    accessor.count = values.size() * sizeof(T) /
                     (tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(componentType)) *
                      tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(type)));
    model.accessors.push_back(accessor);
    return static_cast<int>(model.accessors.size()) - 1;
}

} // namespace

int FurExport::run(const std::filesystem::path& modelPath, const std::filesystem::path& furPath,
                   const std::filesystem::path& output) {
    engine::Application app({.headless = true, .fixedFrameStep = 1.0f / 60.0f});
    auto loaded = engine::GltfLoader::load(modelPath);
    if (!loaded) {
        std::cerr << "error: cannot load " << modelPath.string() << ": " << loaded.error() << "\n";
        return 1;
    }
    auto fur = std::make_shared<FurContainer>();
    if (const engine::Status status = fur->loadFromFile(furPath); !status) {
        std::cerr << "error: " << status.error() << "\n";
        return 1;
    }
    engine::GameObject* object = PainterUtils::findMeshObject(loaded->instantiate());
    if (object == nullptr) {
        std::cerr << "error: " << modelPath.string() << " has no mesh the fur belongs to\n";
        return 1;
    }
    engine::GameObject::create("Main Camera").addComponent<engine::Camera>();
    object->setActive(false);
    auto& renderer = object->addComponent<FurRenderer>();
    renderer.furContainer = fur;
    object->setActive(true);
    renderer.setIsCreateMeshPass(true);
    app.runFrames(2);
    const auto mesh = FurMeshCreator::createProceduralMesh(renderer.renderersController);
    const auto source = PainterUtils::getMeshWithoutTransform(object);
    if (!mesh || !source || mesh->vertexCount() == 0) {
        std::cerr << "error: the fur of " << furPath.string() << " has nothing to export\n";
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
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        std::swap(indices[t + 1], indices[t + 2]);
    }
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
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.attributes["POSITION"] = addAccessor(model, positions, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                   TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
    model.accessors.back().minValues = {low.x, low.y, low.z};
    model.accessors.back().maxValues = {high.x, high.y, high.z};
    if (normals.size() == positions.size()) {
        primitive.attributes["NORMAL"] = addAccessor(model, normals, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                     TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
    }
    if (uvs.size() == positions.size()) {
        primitive.attributes["TEXCOORD_0"] = addAccessor(model, uvs, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                         TINYGLTF_TYPE_VEC2, TINYGLTF_TARGET_ARRAY_BUFFER);
    }
    if (weights.size() == positions.size()) {
        // Joint indices refer to the joints of the model's skin.
        std::vector<std::uint16_t> joints;
        std::vector<glm::vec4> jointWeights;
        for (const engine::BoneWeight& w : weights) {
            for (int i = 0; i < 4; ++i) {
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
    model.nodes.push_back(node);
    tinygltf::Scene scene;
    scene.nodes.push_back(0);
    model.scenes.push_back(scene);
    model.defaultScene = 0;

    const bool binary = output.extension() == ".glb";
    tinygltf::TinyGLTF writer;
    const std::filesystem::path temporary = output.string() + ".tmp";
    if (!writer.WriteGltfSceneToFile(&model, temporary.string(), true, true, !binary, binary)) {
        std::cerr << "error: cannot write " << output.string() << "\n";
        return 1;
    }
    std::error_code error;
    std::filesystem::rename(temporary, output, error);
    if (error) {
        std::cerr << "error: cannot write " << output.string() << ": " << error.message() << "\n";
        return 1;
    }
    std::cout << "exported " << positions.size() << " vertices"
              << (weights.empty() ? "" : " with bone weights") << " to " << output.string() << "\n";
    return 0;
}
