// A frame of fur: 10^6 fur vertices (88-byte records) written on the CPU device, uploaded and drawn.
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/gl/RenderSystem.h"

#include <benchmark/benchmark.h>
#include <vector>

using namespace engine;

namespace {

constexpr int kCardVertices = 10; // the default card: 2 columns × 5 rows
constexpr int kCards = 100'000;   // 10^6 vertices

/// The fur mesh: every attribute of the fur vertex, cards of 2 × 5 vertices in a grid facing the camera.
std::shared_ptr<Mesh> furMesh() {
    auto mesh = std::make_shared<Mesh>("fur");
    const std::size_t n = std::size_t(kCards) * kCardVertices;
    std::vector<glm::vec3> vertices(n);
    std::vector<glm::vec2> strandUVs(n), rootUVs(n);
    std::vector<int> indices;
    // Four quads per card with six indices each make 24, or 2.4 million indices in all.
    indices.reserve(std::size_t(kCards) * 24);
    for (int card = 0; card < kCards; ++card) {
        // Cards fill rows of 400, giving 250 rows. Card 401 is column 1 of row 1, so its root is
        // at (-1.99, -1.984).
        const glm::vec3 root((card % 400) * 0.01f - 2.0f, (card / 400) * 0.016f - 2.0f, 0.0f);
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 2; ++column) {
                // Vertices run card by card, then row by row, two to a row. Card 1, row 2, column
                // 1 is 10 + 4 + 1 = 15. The index loop below relies on this order.
                const std::size_t v = std::size_t(card) * kCardVertices + row * 2 + column;
                vertices[v] = root + glm::vec3(column * 0.02f, row * 0.03f, 0.0f);
                strandUVs[v] = {column * 0.5f, row * 0.125f};
                // Taken from the root, so all ten vertices of a card share one value. A root
                // coordinate of -2 maps to 0 and one of 2 would map to 1.
                rootUVs[v] = {root.x * 0.25f + 0.5f, root.y * 0.25f + 0.5f};
            }
        }
        const int base = card * kCardVertices;
        for (int row = 0; row < 4; ++row) {
            const int a = base + row * 2;
            // Two triangles per quad that share an edge: the first quad of card 0 gives 0, 2, 1
            // and 1, 2, 3.
            indices.insert(indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
        }
    }
    // A million vertices are beyond the 65,536 that 16-bit indices can address.
    mesh->setIndexFormat(IndexFormat::UInt32);
    mesh->setVertices(std::move(vertices));
    mesh->setNormals(std::vector<glm::vec3>(n, {0.0f, 0.0f, -1.0f}));
    mesh->setTangents(std::vector<glm::vec4>(n, {1.0f, 0.0f, 0.0f, -1.0f}));
    mesh->setColors(std::vector<glm::vec4>(n, glm::vec4(1.0f)));
    mesh->setUVs(0, std::move(strandUVs));
    // Channels 1 and 3 hold only zeros but still take up space: with them the attributes add up to
    // 12 + 12 + 16 + 16 + 4 × 8 = 88 bytes.
    mesh->setUVs(1, std::vector<glm::vec2>(n));
    mesh->setUVs(2, std::move(rootUVs));
    mesh->setUVs(3, std::vector<glm::vec2>(n));
    mesh->setTriangles(indices);
    mesh->setVertexBufferTarget(ComputeBufferType::Vertex | ComputeBufferType::Raw);
    return mesh;
}

void furFrame(benchmark::State& state) {
    Application app({.headless = true});
    // Where no renderer can start, the benchmark reports the error and returns before building the
    // mesh.
    if (const RenderStartResult started = RenderSystem::start({true, 256, 256, "bench"}); !started) {
        state.SkipWithError(started.error.c_str());
        return;
    }
    GameObject& eye = GameObject::create("camera");
    eye.transform().setPosition({0.0f, 0.0f, -4.0f});
    eye.addComponent<Camera>();
    auto mesh = furMesh();
    GameObject& fur = GameObject::create("fur");
    fur.addComponent<MeshFilter>().setSharedMesh(mesh);
    fur.addComponent<MeshRenderer>().setSharedMaterial(std::make_shared<Material>("Fur"));
    ComputeBuffer vertices = mesh->getVertexBuffer();
    app.runFrame(); // first upload: allocates the GL buffers
    // Clears what the first upload counted, so the statistics below cover the timed frames alone.
    RenderSystem::resetStats();

    for (auto _ : state) {
        // What a fur kernel does every frame: write the vertex records in place.
        auto records = vertices.view<float>();
        // Changes a single float, so the CPU write costs next to nothing and the time is that of
        // the frame.
        records[0] = static_cast<float>(state.iterations()) * 1e-6f;
        app.runFrame();
    }
    const RenderStats& stats = RenderSystem::stats();
    // The byte count is what the render system recorded over the whole loop, not a figure computed
    // from the mesh size.
    state.SetBytesProcessed(static_cast<std::int64_t>(stats.bufferBytesUploaded));
    state.counters["vertices"] = double(kCards) * kCardVertices;
    state.counters["uploads"] = double(stats.bufferUploads);
    state.counters["reallocations"] = double(stats.bufferReallocations);
    // Comes last because stats is a reference into the render system and is read just above.
    RenderSystem::stop();
}
BENCHMARK(furFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
