// fur-on-a-model: loads a glTF model, covers its first mesh with fur and renders it headless, once without
// and once with the fur, to two PNG files.
#include <PlumoGroomingTool/Shader/ComputeShaders.h>
#include <PlumoGroomingTool/Shader/FurMaterials.h>
#include <PlumoGroomingTool/runtime/FurContainer.h>
#include <PlumoGroomingTool/runtime/FurRenderer.h>
#include <PlumoGroomingTool/runtime/HairStrandLayer.h>
#include <algorithm>
#include <engine/assets/GltfLoader.h>
#include <engine/core/Application.h>
#include <engine/core/GameObject.h>
#include <engine/core/Random.h>
#include <engine/render/Camera.h>
#include <engine/render/Mesh.h>
#include <engine/render/MeshFilter.h>
#include <engine/render/MeshRenderer.h>
#include <engine/render/gl/Light.h>
#include <engine/render/gl/RenderSystem.h>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

namespace {

/// A fur asset of one layer: `count` strands rooted at random points of `mesh`, spread by triangle area.
std::shared_ptr<PlumoGroomingTool::FurContainer> furFor(const engine::Mesh& mesh, int count) {
    const std::vector<int> triangles = mesh.triangles();
    const std::vector<glm::vec3>& vertices = mesh.vertices();
    const std::vector<glm::vec2>& uvs = mesh.uv(0);
    std::vector<float> area; // running total per triangle
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const glm::vec3 a = vertices[static_cast<std::size_t>(triangles[t])];
        const glm::vec3 b = vertices[static_cast<std::size_t>(triangles[t + 1])];
        const glm::vec3 c = vertices[static_cast<std::size_t>(triangles[t + 2])];
        area.push_back((area.empty() ? 0.0f : area.back()) + glm::length(glm::cross(b - a, c - a)));
    }

    engine::RandomGenerator random(7);
    std::vector<PlumoGroomingTool::HairStrand> strands;
    for (int i = 0; i < count; ++i) {
        const auto t = static_cast<std::size_t>(
            std::lower_bound(area.begin(), area.end(), random.value() * area.back()) - area.begin());
        float u = random.value();
        float v = random.value();
        if (u + v > 1.0f) {
            u = 1.0f - u;
            v = 1.0f - v;
        }
        PlumoGroomingTool::HairStrand strand;
        strand.barycentricCoordinates = {1.0f - u - v, u, v};
        for (int corner = 0; corner < 3; ++corner) {
            const int index = triangles[t * 3 + static_cast<std::size_t>(corner)];
            strand.triangles[corner] = static_cast<float>(index);
            if (!uvs.empty()) {
                strand.uv += uvs[static_cast<std::size_t>(index)] * strand.barycentricCoordinates[corner];
            }
        }
        strand.rootAndOrientationMatrix = glm::mat4(1.0f); // grows along the surface normal
        strand.scaleMatrix = {1.0f, random.range(0.8f, 1.2f), 0.4f};
        strand.windContribution = 1.0f;
        strands.push_back(strand);
    }
    auto layer = std::make_shared<PlumoGroomingTool::HairStrandLayer>();
    layer->layerHairStrands = std::move(strands);
    auto fur = std::make_shared<PlumoGroomingTool::FurContainer>();
    fur->layerStrandsList.push_back(layer);
    return fur;
}

/// A camera looking at `bounds` from the front (+z side) and a light from above.
void addCameraAndLight(const engine::Bounds& bounds) {
    engine::GameObject& eye = engine::GameObject::create("Main Camera");
    eye.setTag("MainCamera");
    auto& camera = eye.addComponent<engine::Camera>();
    camera.clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
    const float radius = glm::length(bounds.extents);
    eye.transform().setPosition(bounds.center + glm::vec3(0.0f, 0.3f, 2.6f) * radius);
    eye.transform().lookAt(bounds.center);
    engine::GameObject& sun = engine::GameObject::create("Light");
    sun.transform().setForward(glm::normalize(glm::vec3(-0.3f, -0.7f, -0.6f)));
    sun.addComponent<engine::Light>();
}

/// Puts fur on the model's first static mesh and saves the frames without and with it; the exit status.
int furOnModel(const engine::GltfModel& model, const std::filesystem::path& output) {
    engine::Application app({.headless = true});
    PlumoGroomingTool::registerComputeShaders();
    PlumoGroomingTool::registerFurMaterials();

    // The model built in the scene: objects with mesh renderers (skinned ones for skinned meshes).
    engine::GameObject& root = model.instantiate();
    auto* filter = root.getComponentInChildren<engine::MeshFilter>();
    if (!filter || !filter->sharedMesh() || filter->sharedMesh()->vertexCount() == 0) {
        std::cerr << "error: the model has no static mesh to put fur on\n";
        return 1;
    }

    // The fur: an asset of strands on the mesh, drawn by a fur renderer next to the mesh's renderer.
    engine::GameObject& furry = filter->gameObject();
    auto& fur = furry.addComponent<PlumoGroomingTool::FurRenderer>();
    fur.furContainer = furFor(*filter->sharedMesh(), 6000);
    addCameraAndLight(furry.getComponent<engine::MeshRenderer>()->bounds());

    // Two frames each: the fur mesh shows what the kernels wrote in the frame before.
    fur.setEnabled(false);
    app.runFrames(2);
    const bool bare = engine::RenderSystem::savePng(output / "model.png");
    fur.setEnabled(true);
    app.runFrames(2);
    const bool furred = engine::RenderSystem::savePng(output / "fur.png");
    return bare && furred ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: fur-on-a-model MODEL.gltf|MODEL.glb OUTPUT-FOLDER\n";
        return 2;
    }
    const auto model = engine::GltfLoader::load(argv[1]);
    if (!model) {
        std::cerr << "error: " << model.error() << "\n";
        return 1;
    }
    // Rendering without a display.
    const auto started = engine::RenderSystem::start({.headless = true, .width = 320, .height = 320});
    if (!started) {
        std::cerr << "error: " << started.error << "\n";
        return 1;
    }
    const int status = furOnModel(model.value(), argv[2]);
    engine::RenderSystem::stop();
    return status;
}
