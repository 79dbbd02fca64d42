// The GL sources of the distance field's kernels against their C++ classes: the same meshes built into a
// field on the CPU device and on the GL device, compared after every kernel.

#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "PlumoGroomingTool/Shader/SignedDistanceCell.h"
#include "PlumoGroomingTool/runtime/MeshProperties.h"
#include "engine/core/Log.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/gpu/GlComputeDevice.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/resources/Resources.h"
#include "support/ComputeDevices.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace PlumoGroomingTool;
using engine::ComputeBuffer;
using engine::ComputeDeviceChoice;
using engine::ComputeDevices;

namespace {

/// What one build wrote, stage by stage, as floats: after construct each cell's distance, parity and reach;
/// the transform's estimates (an infinite one, a row without seeds, as -1); the signed field.
struct Stages {
    std::vector<float> initialized;
    std::vector<float> constructed;
    std::vector<std::vector<float>> propagated;
    std::vector<float> finished;
};

/// A rotated sphere and an axis-aligned box whose corners lie on column centres (so the fill rule decides
/// which of two triangles owns an edge), a degenerate triangle, a triangle with an index past the vertices
/// and one past "numTriangles", in a grid of 24 × 20 × 22 cells of 1/8.
Stages buildField() {
    std::vector<MeshProperties> vertices;
    std::vector<std::uint32_t> indices;
    const auto add = [&](const engine::Mesh& mesh, const glm::mat4& place) {
        const auto first = static_cast<std::uint32_t>(vertices.size());
        for (const glm::vec3& v : mesh.vertices()) {
            vertices.push_back({glm::vec3(place * glm::vec4(v, 1.0f)), {0, 1, 0}, {1, 0, 0, 1}});
        }
        for (int i : mesh.triangles()) {
            indices.push_back(first + static_cast<std::uint32_t>(i));
        }
    };
    add(*engine::MeshPrimitives::sphere(0.7f, 20, 10),
        glm::translate(glm::mat4(1.0f), {1.55f, 1.2f, 1.3f}) *
            glm::rotate(glm::mat4(1.0f), 0.6f, glm::normalize(glm::vec3(1, 2, 3))));
    add(*engine::MeshPrimitives::box({1.0f, 0.9f, 1.0f}),
        glm::translate(glm::mat4(1.0f), {1.0625f, 0.75f, 1.0625f}));
    indices.insert(indices.end(), {0, 0, 1, 0, 1, static_cast<std::uint32_t>(vertices.size()), 2, 3, 4});
    const int triangles = static_cast<int>(indices.size() / 3) - 1;

    ComputeBuffer vertexBuffer(vertices.size(), sizeof(MeshProperties));
    vertexBuffer.setData(vertices);
    ComputeBuffer indexBuffer(indices.size(), sizeof(std::uint32_t));
    indexBuffer.setData(indices);
    constexpr int nx = 24;
    constexpr int ny = 20;
    constexpr int nz = 22;
    constexpr std::size_t cells = std::size_t{nx} * ny * nz;
    ComputeBuffer field(cells + 7, sizeof(float));
    ComputeBuffer estimates[] = {ComputeBuffer(cells, sizeof(float)), ComputeBuffer(cells, sizeof(float))};

    auto s =
        engine::Resources::load<engine::ComputeShader>(std::string(SDFColliderProperty::COMPUTE_SHADER_NAME))
            ->instantiate();
    const int initialize = s->findKernel(SDFColliderProperty::INITIALIZE_KERNEL);
    const int construct = s->findKernel(SDFColliderProperty::CONSTRUCT_KERNEL);
    const int propagate = s->findKernel(SDFColliderProperty::PROPAGATE_KERNEL);
    const int finalize = s->findKernel(SDFColliderProperty::FINALIZE_KERNEL);
    if (auto* device = dynamic_cast<engine::GlComputeDevice*>(ComputeDevices::active())) {
        for (int kernel : {initialize, construct, propagate, finalize}) {
            EXPECT_NE(device->program(*s, kernel), 0u) << "kernel " << kernel << " has no GL program";
        }
    }
    s->setVector(SDFColliderProperty::ORIGIN, glm::vec4(0.0f));
    s->setFloat(SDFColliderProperty::CELL_SIZE, 0.125f);
    s->setInt(SDFColliderProperty::NUM_CELLS_X, nx);
    s->setInt(SDFColliderProperty::NUM_CELLS_Y, ny);
    s->setInt(SDFColliderProperty::NUM_CELLS_Z, nz);
    s->setInt(SDFColliderProperty::NUM_TRIANGLES, triangles);
    s->setMatrix(SDFColliderProperty::ROOT_MATRIX, glm::mat4(1.0f));
    for (int kernel : {initialize, construct, propagate, finalize}) {
        s->setBuffer(kernel, SDFColliderProperty::SIGNED_DISTANCE_FIELD, field);
    }
    s->setBuffer(construct, SDFColliderProperty::TRIMESH_VERTEX_INDICES, indexBuffer);
    s->setBuffer(construct, SDFColliderProperty::COLL_MESH_VERTEX_POSITIONS, vertexBuffer);

    Stages stages;
    s->dispatch(initialize, static_cast<int>((cells + 1023) / 1024), 1, 1);
    for (std::uint32_t cell : field.getData<std::uint32_t>()) {
        stages.initialized.push_back(std::bit_cast<float>(cell));
    }
    s->dispatch(construct, (triangles + 63) / 64, 1, 1);
    for (std::uint32_t cell : field.getData<std::uint32_t>()) {
        stages.constructed.insert(stages.constructed.end(),
                                  {SignedDistanceCell::distance(cell),
                                   SignedDistanceCell::isInside(cell) ? 1.0f : 0.0f,
                                   SignedDistanceCell::isReached(cell) ? 1.0f : 0.0f});
    }
    const int rows[] = {ny * nz, nx * nz, nx * ny};
    for (int axis = 0; axis < 3; ++axis) {
        s->setInt(SDFColliderProperty::PROPAGATION_AXIS, axis);
        s->setBuffer(propagate, SDFColliderProperty::DISTANCE_ESTIMATE, estimates[axis % 2]);
        s->setBuffer(propagate, SDFColliderProperty::PREVIOUS_DISTANCE_ESTIMATE, estimates[(axis + 1) % 2]);
        s->dispatch(propagate, (rows[axis] + 63) / 64, 1, 1);
        std::vector<float> estimate = estimates[axis % 2].getData<float>();
        for (float& value : estimate) {
            value = std::isinf(value) ? -1.0f : value;
        }
        stages.propagated.push_back(std::move(estimate));
    }
    s->setBuffer(finalize, SDFColliderProperty::DISTANCE_ESTIMATE, estimates[0]);
    s->dispatch(finalize, static_cast<int>((cells + 1023) / 1024), 1, 1);
    stages.finished = field.getData<float>();
    for (ComputeBuffer* buffer : {&vertexBuffer, &indexBuffer, &field, &estimates[0], &estimates[1]}) {
        buffer->release();
    }
    return stages;
}

/// The worst difference of two equally long stages, relative above 1.
float worstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    EXPECT_EQ(a.size(), b.size());
    float worst = 0.0f;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        worst = std::max(worst, std::abs(a[i] - b[i]) / std::max(1.0f, std::abs(a[i])));
    }
    return worst;
}

TEST(GlDistanceField, EveryKernelMatchesTheReference) {
    std::string why;
    auto surface = plumo::test::openComputeContext(why);
    if (!surface) {
        GTEST_SKIP() << why;
    }
    registerComputeShaders();
    ComputeDevices::choose(ComputeDeviceChoice::Cpu);
    const Stages reference = buildField();
    ComputeDevices::choose(ComputeDeviceChoice::Gl);
    ASSERT_EQ(ComputeDevices::activeName(), "gl");
    Stages gl;
    {
        engine::LogCapture log; // a source that does not build would run on the CPU device, with an error
        gl = buildField();
        for (const auto& entry : log.entries()) {
            EXPECT_NE(entry.level, engine::LogLevel::Error) << entry.text;
        }
    }
    ComputeDevices::clearChoice();

    // Resetting and the parities are exact; distances differ in the last bits of the closest points; the
    // transform takes the same minimum by another order of operations.
    EXPECT_EQ(worstDifference(reference.initialized, gl.initialized), 0.0f);
    ASSERT_EQ(reference.constructed.size(), gl.constructed.size());
    int inside = 0;
    for (std::size_t i = 0; i < reference.constructed.size(); i += 3) {
        ASSERT_EQ(reference.constructed[i + 1], gl.constructed[i + 1]) << "parity of cell " << i / 3;
        ASSERT_EQ(reference.constructed[i + 2], gl.constructed[i + 2]) << "reach of cell " << i / 3;
        inside += reference.constructed[i + 1] != 0.0f ? 1 : 0;
    }
    EXPECT_GT(inside, 500);
    EXPECT_LE(worstDifference(reference.constructed, gl.constructed), 1e-6f);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_LE(worstDifference(reference.propagated[axis], gl.propagated[axis]), 1e-6f) << "axis " << axis;
    }
    EXPECT_LE(worstDifference(reference.finished, gl.finished), 1e-6f);
}

} // namespace
