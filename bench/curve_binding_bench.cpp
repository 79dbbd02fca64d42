// The curve binding's nearest-triangle search: one query per strand root against a sphere of about 20,000
// triangles, through the `TriangleGrid` (built once per import, timed apart) and by a pass over every
// triangle, the search the grid replaces.
#include "PlumoGroomingTool/hair/TriangleGrid.h"
#include "engine/math/Geometry.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshPrimitives.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

using PlumoGroomingTool::TriangleGrid;

/// The corners of a sphere of radius 0.5 with 128 × 80 quads, three per triangle.
const std::vector<glm::vec3>& sphereCorners() {
    static const std::vector<glm::vec3> corners = [] {
        const auto mesh = engine::MeshPrimitives::sphere(0.5f, 128, 80);
        std::vector<glm::vec3> out;
        for (const int index : mesh->triangles()) {
            out.push_back(mesh->vertices()[static_cast<std::size_t>(index)]);
        }
        return out;
    }();
    return corners;
}

/// Strand roots near the surface, as imported curves have them.
std::vector<glm::vec3> roots(int count) {
    std::mt19937 random(3);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::uniform_real_distribution<float> radius(0.48f, 0.52f);
    std::vector<glm::vec3> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(glm::normalize(glm::vec3(normal(random), normal(random), normal(random))) *
                      radius(random));
    }
    return out;
}

void BM_BuildGrid(benchmark::State& state) {
    for (auto _ : state) {
        TriangleGrid grid(sphereCorners());
        benchmark::DoNotOptimize(grid);
    }
    state.counters["triangles"] = static_cast<double>(sphereCorners().size() / 3);
}
BENCHMARK(BM_BuildGrid)->Unit(benchmark::kMillisecond);

void BM_NearestThroughGrid(benchmark::State& state) {
    const TriangleGrid grid(sphereCorners());
    const std::vector<glm::vec3> queries = roots(10000);
    for (auto _ : state) {
        for (const glm::vec3& p : queries) {
            benchmark::DoNotOptimize(grid.nearest(p));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 10000);
}
BENCHMARK(BM_NearestThroughGrid)->Unit(benchmark::kMillisecond);

void BM_NearestByAPassOverAllTriangles(benchmark::State& state) {
    const std::vector<glm::vec3>& corners = sphereCorners();
    const std::vector<glm::vec3> queries = roots(100);
    for (auto _ : state) {
        for (const glm::vec3& p : queries) {
            float best = 1e30f;
            for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
                const glm::vec3 q =
                    engine::closestPointOnTriangle(p, corners[t], corners[t + 1], corners[t + 2]);
                best = std::min(best, glm::dot(q - p, q - p));
            }
            benchmark::DoNotOptimize(best);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100);
}
BENCHMARK(BM_NearestByAPassOverAllTriangles)->Unit(benchmark::kMillisecond);

} // namespace
