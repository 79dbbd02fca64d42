/*
 * Creates, imports, loads and saves the curve-hair asset and prepares its shape curve for the GPU.
 * Both imports check the curves first and return null with a logged error when they fail. The
 * skinning import bakes the target's mesh, lets a compute shader write one record per curve point
 * and reads these back into the asset; the other stores the positions directly. GPU buffers and
 * the baker exist only for the duration of an import, so each exit after the baker is made has to
 * dispose of it.
 */
#include "PlumoGroomingTool/hair/HairContainer.h"

#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/HairProperty.h"
#include "PlumoGroomingTool/Shader/VerletProperty.h"
#include "PlumoGroomingTool/hair/HairAssetFormat.h"
#include "PlumoGroomingTool/runtime/CardMeshProperties.h"
#include "PlumoGroomingTool/runtime/MeshBaker.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/render/Mesh.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/resources/Resources.h"

#include <cmath>
#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <random>
#include <string>

namespace PlumoGroomingTool {

namespace {

/// An error text when the curves are not whole, finite strands of a valid length; empty when they are.
std::string curveFault(std::span<const glm::vec3> points, int strandPointsCount) {
    // This test comes first because the strand length is the divisor in the next one.
    if (strandPointsCount < HairContainer::MIN_POINTS_PER_STRAND ||
        strandPointsCount > HairContainer::MAX_POINTS_PER_STRAND) {
        return fmt::format("a strand has {} points; strands need {} to {}", strandPointsCount,
                           HairContainer::MIN_POINTS_PER_STRAND, HairContainer::MAX_POINTS_PER_STRAND);
    }
    // 25 points at 8 per strand leave 1 over and are refused, as is an empty list, which the
    // remainder alone would let through.
    if (points.empty() || points.size() % static_cast<std::size_t>(strandPointsCount) != 0) {
        return fmt::format("{} points are not whole strands of {} points", points.size(), strandPointsCount);
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z)) {
            return fmt::format("point {} is not a finite position", i);
        }
    }
    return {};
}

void logImportFailure(std::string_view reason) {
    engine::Log::error(fmt::format("Plumo error: Could not import the curves: {}.", reason));
}

// Returns a separate instance for each baker instead of the loaded shader itself, or null when the
// shader cannot be loaded.
std::shared_ptr<engine::ComputeShader> privateMeshBakerShader() {
    auto shader = engine::Resources::load<engine::ComputeShader>(ShaderID::MESH_BAKER_CS_NAME);
    return shader ? shader->instantiate() : nullptr;
}

} // namespace

// Each new asset starts with a fresh id; loading a file replaces it with the stored one.
HairContainer::HairContainer() : shapeCurve(CardMeshProperties::defaultShapeCurve()) {
    regenerateID();
}

void HairContainer::regenerateID() {
    // As the fur asset: the hash of a fresh 128-bit identifier, offset by a fixed constant.
    std::random_device random;
    // Four 32-bit draws are folded into one by XOR. The sum below is done unsigned because it may
    // wrap, which would be undefined for signed integers.
    const std::uint32_t hash = random() ^ random() ^ random() ^ random();
    id = static_cast<std::int32_t>(hash + static_cast<std::uint32_t>(-1324198676));
}

int HairContainer::strandsCount() const {
    // Integer division ignores an incomplete last strand: 100 points at 8 per strand count as 12.
    return pointsPerStrand > 0 ? static_cast<int>(hairStrandPoints.size()) / pointsPerStrand : 0;
}

// Samples shapeCurve once per point of a strand and uploads the values. The buffer passed in is
// reused when its count fits and is otherwise released and replaced, so the caller must go on with
// the returned buffer. If pointsPerStrand is not positive, the buffer comes back unchanged.
engine::ComputeBuffer HairContainer::createShapeBuffer(engine::ComputeBuffer strandShapeBuffer) const {
    const int n = pointsPerStrand;
    if (n <= 0) {
        return strandShapeBuffer;
    }
    if (!strandShapeBuffer.isValid() || strandShapeBuffer.count() != static_cast<std::size_t>(n)) {
        strandShapeBuffer.release();
        strandShapeBuffer = engine::ComputeBuffer(static_cast<std::size_t>(n), sizeof(float));
    }
    std::vector<float> samples(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Spreads the samples from 0 to 1 with both ends included: 5 points give 0, 0.25, 0.5,
        // 0.75 and 1. A single point uses 0, which avoids dividing by zero.
        const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        samples[static_cast<std::size_t>(i)] = shapeCurve.evaluate(t);
    }
    strandShapeBuffer.setData(samples);
    return strandShapeBuffer;
}

// Tries the live skinned vertices first and a pose baked here second. The result is never null but
// may lack a baked mesh, so the caller has to check bakedMesh; it must also dispose of the baker.
std::shared_ptr<MeshBaker> HairContainer::createMeshBaker(engine::GameObject& target) {
    auto baker = std::make_shared<MeshBaker>(target, privateMeshBakerShader(), false);
    engine::SkinnedMeshRenderer* skinned = baker->skinnedMeshRenderer.get();
    if (skinned == nullptr) {
        return baker;
    }
    // The baker may have completed the mesh (tangents, texture coordinates): a pose skinned before that has
    // another vertex layout, so the current pose is skinned again before it is baked.
    if (skinned->skin() && baker->bakeSkinnedMesh(false)) {
        return baker;
    }
    // A skinned mesh that has not been drawn yet has no skinned vertices to bake: bake its pose here.
    auto pose = std::make_shared<engine::Mesh>("HairImportPose");
    if (!skinned->bakeMesh(*pose)) {
        return baker;
    }
    // The first baker is given up for one built on the pose, so it is disposed of before the
    // return.
    baker->dispose();
    return std::make_shared<MeshBaker>(std::move(pose), privateMeshBakerShader(),
                                       MeshBaker::MeshBufferStride);
}

std::shared_ptr<HairContainer> HairContainer::createFromAlembicAndSkin(std::span<const glm::vec3> curvePoints,
                                                                       int strandPointsCount,
                                                                       engine::GameObject& target) {
    if (const std::string fault = curveFault(curvePoints, strandPointsCount); !fault.empty()) {
        logImportFailure(fault);
        return nullptr;
    }
    // Registers the compute shaders on demand, so an import also works when nothing has registered
    // them before.
    if (!engine::Resources::contains<engine::ComputeShader>(HairProperty::ALEMBIC_SKINNING_CS_NAME)) {
        registerComputeShaders();
    }
    const auto shader =
        engine::Resources::load<engine::ComputeShader>(HairProperty::ALEMBIC_SKINNING_CS_NAME);
    if (!shader) {
        logImportFailure("the compute shader \"AlembicSkinning\" is missing");
        return nullptr;
    }
    const std::shared_ptr<MeshBaker> baker = createMeshBaker(target);
    // A baker that found no mesh or could not bake it ends the import here, before any import
    // buffer is created.
    if (!baker->sourceMesh || !baker->bakedMesh.isValid()) {
        baker->dispose();
        logImportFailure(fmt::format("\"{}\" has no mesh to bind the curves to", target.name()));
        return nullptr;
    }
    const engine::Transform& transform = target.transform();
    const std::size_t count = curvePoints.size();
    engine::ComputeBuffer points(count, sizeof(HairStrandPointStruct));
    engine::ComputeBuffer curve(count, sizeof(glm::vec3));
    curve.setData(curvePoints);
    const engine::Mesh& mesh = *baker->sourceMesh;
    std::vector<glm::vec2> meshUvs = mesh.uv(0);
    // Gives every vertex a uv, padding with zeros when the mesh has fewer or none, so the buffer
    // length matches the vertex count.
    meshUvs.resize(static_cast<std::size_t>(mesh.vertexCount()), glm::vec2(0.0f));
    engine::ComputeBuffer uvs(meshUvs.size(), sizeof(glm::vec2));
    uvs.setData(meshUvs);

    const int kernel = 0;
    // The column lengths of the world-to-local matrix give the inverse scale: an object scaled
    // evenly by 2 yields 0.5 on each axis.
    const glm::vec3 inverseScale = glm::vec3(glm::length(transform.worldToLocalMatrix()[0]),
                                             glm::length(transform.worldToLocalMatrix()[1]),
                                             glm::length(transform.worldToLocalMatrix()[2]));
    shader->setBuffer(kernel, HairProperty::HAIR_STRAND_POINTS, points);
    shader->setMatrix(HairProperty::INVERSE_SCALE_MATRIX, glm::scale(glm::mat4(1.0f), inverseScale));
    shader->setBuffer(kernel, HairProperty::CURVE_POINTS, curve);
    shader->setInt(VerletProperty::STRAND_POINTS_COUNT, strandPointsCount);
    shader->setBuffer(kernel, ShaderID::SOURCE_MESH, baker->bakedMesh);
    shader->setBuffer(kernel, ShaderID::MESH_INDEX_BUFFER, baker->getIndexBuffer());
    shader->setMatrix(ShaderID::LOCAL_TO_WORLD_MATRIX, transform.localToWorldMatrix());
    shader->setMatrix(ShaderID::OBJECT_ROTATION_MATRIX, glm::mat4_cast(transform.rotation()));
    // MAX_X carries the number of curve points and MAX_Y the number of mesh indices.
    shader->setInt(HairProperty::MAX_X, static_cast<int>(count));
    shader->setInt(HairProperty::MAX_Y, mesh.indexCount());
    shader->setBuffer(kernel, HairProperty::UV_BUFFER, uvs);
    const int strands = static_cast<int>(count) / strandPointsCount;
    // Work is dispatched by strand, not by point: 800 points at 8 per strand are 100 strands,
    // which need 7 groups of 16.
    shader->dispatch(kernel, numGroups(strands, 16), 1, 1);

    auto container = std::make_shared<HairContainer>();
    // Reads the shader's results back into the asset, which has to happen before the points buffer
    // is released below.
    for (const HairStrandPointStruct& record : points.getData<HairStrandPointStruct>()) {
        container->hairStrandPoints.push_back(HairStrandPoint::convertToSObject(record));
    }
    container->pointsPerStrand = strandPointsCount;
    baker->dispose();
    points.release();
    curve.release();
    uvs.release();
    // Only the x scale is kept, so a single factor stands for the object's size at binding time.
    container->objectScaleAtSkinning = transform.lossyScale().x;
    return container;
}

std::shared_ptr<HairContainer>
HairContainer::createFromAlembicWithoutSkinning(std::span<const glm::vec3> positions, int strandPointsCount,
                                                std::span<const glm::vec2> uvs) {
    if (const std::string fault = curveFault(positions, strandPointsCount); !fault.empty()) {
        logImportFailure(fault);
        return nullptr;
    }
    auto container = std::make_shared<HairContainer>();
    container->hairStrandPoints.resize(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        HairStrandPoint& point = container->hairStrandPoints[i];
        // Without skinning this field holds the position itself, in the space the caller supplied,
        // and no triangle is assigned. Clearing isSkinned below records that difference.
        point.barycentricCoordinate = positions[i];
        // Missing uvs become zero, so a list that is empty or too short is accepted.
        point.uv = i < uvs.size() ? uvs[i] : glm::vec2(0.0f);
    }
    container->pointsPerStrand = strandPointsCount;
    container->isSkinned = false;
    return container;
}

int HairContainer::numGroups(int totalThreads, int groupSize) {
    // Rounds up so that a partly filled group is still dispatched: 33 threads in groups of 16 give
    // 48 / 16 = 3, and 0 threads give 0.
    return (totalThreads + groupSize - 1) / groupSize;
}

engine::Status HairContainer::saveToFile(const std::filesystem::path& file) const {
    return HairAssetFormat::save(*this, file);
}

engine::Status HairContainer::loadFromFile(const std::filesystem::path& file) {
    // Loads into a temporary, since reading fills fields as it goes. This asset is replaced only
    // on success, id included, and stays as it was after a failure.
    HairContainer loaded;
    engine::Status status = HairAssetFormat::load(file, loaded);
    if (status) {
        *this = std::move(loaded);
    }
    return status;
}

} // namespace PlumoGroomingTool
