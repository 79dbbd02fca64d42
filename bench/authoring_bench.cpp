// Authoring speed: strand placement on a 20,000-triangle mesh and one brush dab over 10,000 strands.
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/authoring/FurCreator.h"
#include "PlumoGroomingTool/authoring/GroomContainer.h"
#include "PlumoGroomingTool/authoring/PaintType.h"
#include "PlumoGroomingTool/authoring/PointsOnMeshJob.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace PlumoGroomingTool;

namespace {

/// A unit square of `cells` × `cells` quads (2 × cells² triangles) in the xz plane, normal +y.
std::shared_ptr<engine::Mesh> plane(int cells) {
    auto mesh = std::make_shared<engine::Mesh>("plane");
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec2> uvs;
    for (int z = 0; z <= cells; ++z) {
        for (int x = 0; x <= cells; ++x) {
            const glm::vec2 uv(static_cast<float>(x) / static_cast<float>(cells),
                               static_cast<float>(z) / static_cast<float>(cells));
            vertices.emplace_back(uv.x - 0.5f, 0.0f, uv.y - 0.5f);
            uvs.push_back(uv);
        }
    }
    std::vector<int> indices;
    for (int z = 0; z < cells; ++z) {
        for (int x = 0; x < cells; ++x) {
            const int a = z * (cells + 1) + x;
            indices.insert(indices.end(), {a, a + cells + 1, a + cells + 2, a, a + cells + 2, a + 1});
        }
    }
    mesh->setIndexFormat(engine::IndexFormat::UInt32);
    mesh->setVertices(vertices);
    mesh->setNormals(std::vector<glm::vec3>(vertices.size(), {0.0f, 1.0f, 0.0f}));
    mesh->setTangents(std::vector<glm::vec4>(vertices.size(), {1.0f, 0.0f, 0.0f, 1.0f}));
    mesh->setUVs(0, uvs);
    mesh->setTriangles(indices);
    return mesh;
}

/// A whole placement job (main-thread set-up and the worker's scatter) on 20,000 triangles; the spacing
/// gives 6 candidates per triangle, about 100,000 strands.
void placeStrands(benchmark::State& state) {
    const auto mesh = plane(100);
    std::size_t strands = 0;
    for (auto _ : state) {
        PointsOnMeshJob job;
        job.mesh = mesh;
        job.distanceBetweenStrands = 0.0011f;
        job.start();
        while (!job.isCompleted.load(std::memory_order_acquire)) {
            std::this_thread::yield();
        }
        strands = job.createdHairStrands.size();
    }
    state.counters["strands"] = static_cast<double>(strands);
    state.counters["triangles"] = 20000;
}
BENCHMARK(placeStrands)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

/// One dab of `kind` (radius 0.1 at the centre) over a layer of about 10,000 strands on the fur's GPU
/// records, as the editor runs it while the pointer is held.
void dab(benchmark::State& state, PaintType kind) {
    registerComputeShaders();
    engine::Application app({.headless = true, .fixedFrameStep = 1.0f / 60.0f});
    engine::GameObject::create("Main Camera").addComponent<engine::Camera>();
    const auto mesh = plane(60);
    PointsOnMeshJob job;
    job.mesh = mesh;
    job.distanceBetweenStrands = 0.0055f;
    job.start();
    while (!job.isCompleted.load(std::memory_order_acquire)) {
        std::this_thread::yield();
    }
    auto fur = std::make_shared<FurContainer>();
    fur->layerStrandsList.push_back(std::make_shared<HairStrandLayer>());
    fur->layerStrandsList[0]->layerHairStrands.set(job.createdHairStrands);
    auto groom = std::make_shared<GroomContainer>();
    groom->layers[0]->strandsGroomOneToOne.set(job.createdStrandGrooms);

    engine::GameObject& object = engine::GameObject::create("furry");
    object.setActive(false);
    object.addComponent<engine::MeshFilter>().setSharedMesh(mesh);
    object.addComponent<engine::MeshRenderer>();
    object.addComponent<FurRenderer>().furContainer = fur;
    auto& creator = object.addComponent<FurCreator>();
    creator.groomContainer = groom;
    object.setActive(true);
    app.runFrames(5);

    creator.painterProperties->brushSize = 0.1f;
    creator.painterProperties->type = static_cast<int>(kind);
    MeshProperties hit;
    hit.sourceNormal = {0.0f, 1.0f, 0.0f};
    for (auto _ : state) {
        creator.paintGroom(static_cast<int>(kind), hit, {-0.01f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
                           kind == PaintType::SMOOTH);
    }
    state.counters["strands"] = static_cast<double>(fur->getLayerStrandsCount(0));
}
BENCHMARK_CAPTURE(dab, height, PaintType::HEIGHT)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(dab, direction, PaintType::DIRECTION_ROOT)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(dab, smooth, PaintType::SMOOTH)->Unit(benchmark::kMicrosecond)->UseRealTime();

/// The bound a dab is compared with: copying the records it reads and writes (one 228-byte strand and one
/// 80-byte groom per strand) for the same number of strands, on one thread.
void dabMemoryBound(benchmark::State& state) {
    const std::size_t bytes =
        static_cast<std::size_t>(state.range(0)) * (sizeof(HairStrandStruct) + sizeof(StrandGroomStruct));
    std::vector<std::byte> source(bytes, std::byte{1});
    std::vector<std::byte> target(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(dabMemoryBound)->Arg(9399)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
