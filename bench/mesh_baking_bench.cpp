#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/runtime/MeshBaker.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/render/Mesh.h"
#include "engine/resources/Resources.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

using namespace PlumoGroomingTool;

namespace {

/// A source mesh of `count` vertices with positions, normals, tangents and UVs (48-byte vertex records).
std::shared_ptr<engine::Mesh> sourceMesh(int count) {
    auto mesh = std::make_shared<engine::Mesh>("bench");
    const auto n = static_cast<std::size_t>(count);
    std::vector<glm::vec3> vertices(n);
    for (std::size_t i = 0; i < n; ++i) {
        vertices[i] = {static_cast<float>(i % 1000), static_cast<float>(i / 1000), 0.5f};
    }
    mesh->setIndexFormat(engine::IndexFormat::UInt32);
    mesh->setVertices(std::move(vertices));
    mesh->setNormals(std::vector<glm::vec3>(n, {0, 1, 0}));
    mesh->setTangents(std::vector<glm::vec4>(n, {1, 0, 0, 1}));
    mesh->setUVs(0, std::vector<glm::vec2>(n));
    return mesh;
}

/// Bytes processed per bake: the source vertex buffer the kernel reads.
std::int64_t vertexBytes(const engine::Mesh& mesh) {
    return static_cast<std::int64_t>(mesh.vertexCount()) * mesh.getVertexBufferStride(0);
}

/// One bake dispatch of the source mesh into 40-byte records.
void bakeMesh(benchmark::State& state) {
    registerComputeShaders();
    auto mesh = sourceMesh(static_cast<int>(state.range(0)));
    MeshBaker baker(mesh, engine::Resources::load<engine::ComputeShader>("MeshBaker")->instantiate(),
                    MeshBaker::MeshBufferStride);
    for (auto _ : state) {
        benchmark::DoNotOptimize(baker.bakeMesh(false));
    }
    state.SetBytesProcessed(state.iterations() * vertexBytes(*mesh));
    baker.dispose();
}

/// The floor to compare with: a plain copy of the same bytes.
void copyBytes(benchmark::State& state) {
    const auto mesh = sourceMesh(static_cast<int>(state.range(0)));
    const auto bytes = static_cast<std::size_t>(vertexBytes(*mesh));
    std::vector<std::byte> source(bytes, std::byte{1});
    std::vector<std::byte> target(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

} // namespace

BENCHMARK(bakeMesh)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(copyBytes)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->UseRealTime();
