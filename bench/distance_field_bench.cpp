// Milliseconds of the source-mesh distance field per frame, on a mesh that breathes as the pets do (skinned
// to one bone that scales it by ±2 % over 3 s at 60 frames a second), with the default grid (15 cells across
// the bounds, 41 with the padding): a full build every frame (what every frame paid while the field followed
// every deformation) and the steady state (`updateSDF`, which builds when the mesh moved more than its
// tolerance since the last build). Meshes: the furry sphere of plumo-bench (24 rings, 48 segments, 2,256
// triangles) and the dog's body (the furriest pet). Devices: the CPU device on 1 or 2 threads, and the GL
// device on a headless context (each frame waits for the GL work with glFinish, so the figure is the
// build's, not its queueing).
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/runtime/MeshBaker.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "PlumoGroomingTool/simulation/SDFColliderCommon.h"
#include "PlumoGroomingTool/simulation/VerletSimulationSettings.h"
#include "content/pets/PetBlueprint.h"
#include "content/pets/PetGeometry.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/gpu/ComputeDevice.h"
#include "engine/gpu/ComputeDevices.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/gl/HeadlessSurface.h"
#include "engine/resources/Resources.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <epoxy/gl.h>
#include <glm/gtc/constants.hpp>

using namespace PlumoGroomingTool;

namespace {

std::shared_ptr<engine::Mesh> dogMesh() {
    const content::PetGeometry dog = content::PetGeometry::generate(content::PetBlueprint::dog());
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->setVertices(dog.positions);
    mesh->setNormals(dog.normals);
    mesh->setTangents(dog.tangents);
    mesh->setUVs(0, dog.uvs);
    mesh->setIndexFormat(engine::IndexFormat::UInt32);
    mesh->setTriangles(dog.indices);
    return mesh;
}

/// Arguments: full build (1) or steady state (0); mesh (0 sphere, 1 dog); device (0 cpu, 1 gl); the CPU
/// device's threads.
void distanceField(benchmark::State& state) {
    const bool rebuild = state.range(0) != 0;
    const bool gl = state.range(2) != 0;
    engine::ComputeDevice::setThreadBudget(static_cast<int>(state.range(3)));
    std::string why;
    std::unique_ptr<engine::HeadlessSurface> surface;
    if (gl) {
        surface = engine::HeadlessSurface::open({16, 16}, why);
        if (!surface || epoxy_gl_version() < 43) {
            state.SkipWithError("no OpenGL 4.3 headless context");
            return;
        }
    }
    engine::ApplicationConfig config;
    config.headless = true;
    engine::Application app(config);
    engine::ComputeDevices::choose(gl ? engine::ComputeDeviceChoice::Gl : engine::ComputeDeviceChoice::Cpu);
    registerComputeShaders();
    auto mesh = state.range(1) == 0 ? engine::MeshPrimitives::sphere(0.5f, 48, 24) : dogMesh();
    mesh->setBoneWeights(std::vector<engine::BoneWeight>(static_cast<std::size_t>(mesh->vertexCount()),
                                                         {glm::ivec4(0), glm::vec4(1, 0, 0, 0)}));
    mesh->setBindposes({glm::mat4(1.0f)});
    engine::GameObject& object = engine::GameObject::create("breathing mesh");
    engine::GameObject& bone = engine::GameObject::create("root bone", &object.transform());
    auto& skinned = object.addComponent<engine::SkinnedMeshRenderer>();
    skinned.setSharedMesh(mesh);
    skinned.bones = {engine::Ref<engine::Transform>(&bone.transform())};
    skinned.rootBone = engine::Ref<engine::Transform>(&bone.transform());
    skinned.updateWhenOffscreen = true;
    auto baker = std::make_shared<MeshBaker>(
        object, engine::Resources::load<engine::ComputeShader>(ShaderID::MESH_BAKER_CS_NAME)->instantiate(),
        true);
    SDFColliderCommon field(object.getComponent<engine::Renderer>(), baker,
                            std::make_shared<VerletSimulationSettings>());
    int frame = 0;
    int builds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const float phase = 2.0f * glm::pi<float>() * static_cast<float>(frame++) / 180.0f;
        bone.transform().setLocalScale(glm::vec3(1.0f + 0.02f * std::sin(phase)));
        skinned.skin();
        baker->bakeSkinnedMesh(false);
        if (gl) {
            glFinish();
        }
        state.ResumeTiming();
        if (rebuild) {
            field.createSDF(object.transform(), nullptr, 0);
            ++builds;
        } else {
            builds += field.updateSDF(object.transform(), nullptr, 0) ? 1 : 0;
        }
        if (gl) {
            glFinish();
        }
    }
    state.counters["builds_per_frame"] = static_cast<double>(builds) / static_cast<double>(frame);
    state.counters["triangles"] = static_cast<double>(mesh->triangles().size() / 3);
    field.dispose();
    baker->dispose();
    engine::ComputeDevices::clearChoice();
}

} // namespace

BENCHMARK(distanceField)
    ->ArgNames({"full_build", "dog", "gl", "threads"})
    ->ArgsProduct({{1, 0}, {0, 1}, {0, 1}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
