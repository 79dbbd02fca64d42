#pragma once

// A reproducible furry test object: a sphere (optionally skinned to one bone) covered with groomed strands
// of one layer of default cards, optionally clumped by one level of guides. Used by plumo-bench and by the
// headless fur rendering test.

#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cstdint>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

namespace plumo::bench {

/// What the furry object is made of.
struct FurryObjectSettings {
    float radius = 0.5f;
    /// Strands of the one layer (each a default card of 10 vertices).
    int strands = 1000;
    /// Clump guides of the one clump level; 0 for no clumping.
    int clumps = 0;
    /// Skinned to one root bone (baked every frame) rather than a static mesh.
    bool skinned = false;
    /// Latitude rings and longitude segments of the sphere mesh.
    int rings = 24;
    int segments = 48;
    std::uint32_t seed = 1;
};

/// A UV sphere centred on the origin, with normals, tangents along the longitude and texture coordinates;
/// triangles wind clockwise seen from outside.
inline std::shared_ptr<engine::Mesh> sphereMesh(float radius, int rings, int segments) {
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec4> tangents;
    std::vector<glm::vec2> uvs;
    for (int ring = 0; ring <= rings; ++ring) {
        const float v = static_cast<float>(ring) / static_cast<float>(rings);
        const float polar = v * glm::pi<float>();
        for (int segment = 0; segment <= segments; ++segment) {
            const float u = static_cast<float>(segment) / static_cast<float>(segments);
            const float azimuth = u * glm::two_pi<float>();
            const glm::vec3 normal(std::sin(polar) * std::cos(azimuth), -std::cos(polar),
                                   std::sin(polar) * std::sin(azimuth));
            vertices.push_back(normal * radius);
            normals.push_back(normal);
            tangents.emplace_back(-std::sin(azimuth), 0.0f, std::cos(azimuth), 1.0f);
            uvs.emplace_back(u, v);
        }
    }
    std::vector<int> indices;
    const int columns = segments + 1;
    for (int ring = 0; ring < rings; ++ring) {
        for (int segment = 0; segment < segments; ++segment) {
            const int a = ring * columns + segment;
            const int b = a + columns;
            indices.insert(indices.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    }
    auto mesh = std::make_shared<engine::Mesh>("furry sphere");
    mesh->setVertices(std::move(vertices));
    mesh->setNormals(std::move(normals));
    mesh->setTangents(std::move(tangents));
    mesh->setUVs(0, std::move(uvs));
    mesh->setIndexFormat(engine::IndexFormat::UInt32);
    mesh->setTriangles(indices);
    mesh->recalculateBounds();
    return mesh;
}

/// Roots on the triangles of a mesh, chosen in proportion to triangle area.
class RootSampler {
public:
    explicit RootSampler(const engine::Mesh& mesh) : mesh_(mesh), indices_(mesh.triangles()) {
        const auto& v = mesh.vertices();
        float total = 0.0f;
        for (std::size_t t = 0; t + 2 < indices_.size(); t += 3) {
            const glm::vec3 a = v[static_cast<std::size_t>(indices_[t])];
            const glm::vec3 b = v[static_cast<std::size_t>(indices_[t + 1])];
            const glm::vec3 c = v[static_cast<std::size_t>(indices_[t + 2])];
            total += glm::length(glm::cross(b - a, c - a));
            cumulativeArea_.push_back(total);
        }
    }

    /// A strand rooted at a random point of the mesh, with its root texture coordinate.
    PlumoGroomingTool::HairStrand sample(engine::RandomGenerator& random) const {
        const float pick = random.value() * cumulativeArea_.back();
        const auto triangle = static_cast<std::size_t>(
            std::lower_bound(cumulativeArea_.begin(), cumulativeArea_.end(), pick) - cumulativeArea_.begin());
        float b1 = random.value();
        float b2 = random.value();
        if (b1 + b2 > 1.0f) {
            b1 = 1.0f - b1;
            b2 = 1.0f - b2;
        }
        const glm::vec3 weights(1.0f - b1 - b2, b1, b2);
        PlumoGroomingTool::HairStrand strand;
        glm::vec2 uv(0.0f);
        for (int corner = 0; corner < 3; ++corner) {
            const int index = indices_[triangle * 3 + static_cast<std::size_t>(corner)];
            strand.triangles[corner] = static_cast<float>(index);
            uv += mesh_.uv(0)[static_cast<std::size_t>(index)] * weights[corner];
        }
        strand.barycentricCoordinates = weights;
        strand.uv = uv;
        return strand;
    }

    /// The object-space root position of `strand`.
    glm::vec3 rootOf(const PlumoGroomingTool::HairStrand& strand) const {
        glm::vec3 position(0.0f);
        for (int corner = 0; corner < 3; ++corner) {
            position += mesh_.vertices()[static_cast<std::size_t>(strand.triangles[corner])] *
                        strand.barycentricCoordinates[corner];
        }
        return position;
    }

private:
    const engine::Mesh& mesh_;
    std::vector<int> indices_;
    std::vector<float> cumulativeArea_;
};

/// `strand` groomed at random: tilted a little off the normal, turned about it, bent, of varied length and
/// atlas quadrant, moved fully by the wind.
inline PlumoGroomingTool::HairStrand groomAtRandom(PlumoGroomingTool::HairStrand strand,
                                                   engine::RandomGenerator& random) {
    const float heading = random.range(0.0f, glm::two_pi<float>());
    const glm::quat turn = glm::angleAxis(heading, glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::quat tilt =
        glm::angleAxis(random.range(0.0f, 0.5f), glm::vec3(std::cos(heading), 0.0f, std::sin(heading)));
    strand.rootAndOrientationMatrix = glm::mat4_cast(tilt * turn);
    strand.bend = {random.range(-1.0f, 1.0f), 0.0f, random.range(-1.0f, 1.0f), random.range(0.2f, 0.8f)};
    strand.scaleMatrix = {1.0f, random.range(0.9f, 1.4f), 0.4f};
    strand.uvOffset = {random.value() < 0.5f ? 0.0f : 0.5f, random.value() < 0.5f ? 0.0f : 0.5f};
    strand.windContribution = 1.0f;
    return strand;
}

/// One layer of `settings.strands` groomed strands on `mesh`, with one clump level of `settings.clumps`
/// guides (each strand follows its nearest guide) when asked.
inline std::shared_ptr<PlumoGroomingTool::FurContainer> scatterFur(const engine::Mesh& mesh,
                                                                   const FurryObjectSettings& settings) {
    engine::RandomGenerator random(settings.seed);
    const RootSampler sampler(mesh);
    auto layer = std::make_shared<PlumoGroomingTool::HairStrandLayer>();

    std::vector<PlumoGroomingTool::HairStrand> guides;
    std::vector<glm::vec3> guideRoots;
    for (int i = 0; i < settings.clumps; ++i) {
        guides.push_back(groomAtRandom(sampler.sample(random), random));
        guideRoots.push_back(sampler.rootOf(guides.back()));
    }
    std::vector<PlumoGroomingTool::HairStrand> strands;
    strands.reserve(static_cast<std::size_t>(settings.strands));
    for (int i = 0; i < settings.strands; ++i) {
        PlumoGroomingTool::HairStrand strand = groomAtRandom(sampler.sample(random), random);
        if (!guideRoots.empty()) {
            const glm::vec3 root = sampler.rootOf(strand);
            const auto nearest = std::min_element(guideRoots.begin(), guideRoots.end(), [&](auto a, auto b) {
                return glm::distance(a, root) < glm::distance(b, root);
            });
            strand.clumpIndices = static_cast<std::int32_t>(nearest - guideRoots.begin());
            strand.clumpMask = 0.6f;
        }
        strands.push_back(strand);
    }
    layer->layerHairStrands = std::move(strands);
    if (!guides.empty()) {
        auto level = std::make_shared<PlumoGroomingTool::ClumpModifierLayer>();
        level->clumps = std::move(guides);
        level->attractionCurve = engine::AnimationCurve::linear(0.0f, 0.3f, 1.0f, 1.0f);
        layer->clumpsModifiers.push_back(level);
    }
    auto container = std::make_shared<PlumoGroomingTool::FurContainer>();
    container->layerStrandsList.push_back(layer);
    return container;
}

/// A sphere object at `position` drawn by a mesh renderer (or, skinned, by a skinned renderer whose root
/// bone is a child of the object), with a fur renderer of `scatterFur` that is not yet active: the caller
/// sets it up and calls `setActive(true)` on the returned renderer's object.
inline PlumoGroomingTool::FurRenderer& createFurryObject(const FurryObjectSettings& settings,
                                                         const glm::vec3& position = glm::vec3(0.0f)) {
    auto mesh = sphereMesh(settings.radius, settings.rings, settings.segments);
    engine::GameObject& object = engine::GameObject::create("furry sphere");
    object.setActive(false);
    object.transform().setPosition(position);
    if (settings.skinned) {
        engine::GameObject& bone = engine::GameObject::create("root bone", &object.transform());
        mesh->setBoneWeights(
            std::vector<engine::BoneWeight>(static_cast<std::size_t>(mesh->vertexCount()),
                                            {glm::ivec4(0), glm::vec4(1.0f, 0.0f, 0.0f, 0.0f)}));
        mesh->setBindposes({glm::mat4(1.0f)});
        auto& skinned = object.addComponent<engine::SkinnedMeshRenderer>();
        skinned.setSharedMesh(mesh);
        skinned.bones = {engine::Ref<engine::Transform>(&bone.transform())};
        skinned.rootBone = engine::Ref<engine::Transform>(&bone.transform());
        skinned.updateWhenOffscreen = true;
    } else {
        object.addComponent<engine::MeshFilter>().setSharedMesh(mesh);
        object.addComponent<engine::MeshRenderer>();
    }
    auto& fur = object.addComponent<PlumoGroomingTool::FurRenderer>();
    fur.furContainer = scatterFur(*mesh, settings);
    fur.furRendererSettings = std::make_shared<PlumoGroomingTool::FurRendererSettings>();
    fur.furRendererSettings->verletSimulationSettings =
        std::make_shared<PlumoGroomingTool::VerletSimulationSettings>();
    return fur;
}

} // namespace plumo::bench
