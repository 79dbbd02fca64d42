/*
 * Builds a sphere covered in random fur that depends only on the settings and their seed. The mesh
 * is made first; roots are then picked on its triangles, groomed into guides and strands and
 * packed into the container that the fur renderer on the same object draws. A single random
 * generator runs through all of this, guides before strands, so adding, removing or reordering a
 * draw changes the fur that a given seed produces. The benchmark colliders are made separately and
 * use fixed positions.
 */
#include "content/fur/FurryObject.h"

#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cstdint>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

namespace content {
namespace {

/// Roots on the triangles of a mesh, chosen in proportion to triangle area.
class RootSampler {
public:
    // Keeps a reference to `mesh`, which must outlive the sampler, and builds a running sum of
    // triangle sizes for `sample` to search.
    explicit RootSampler(const engine::Mesh& mesh) : mesh_(mesh), indices_(mesh.triangles()) {
        const auto& v = mesh.vertices();
        float total = 0.0f;
        for (std::size_t t = 0; t + 2 < indices_.size(); t += 3) {
            const glm::vec3 a = v[static_cast<std::size_t>(indices_[t])];
            const glm::vec3 b = v[static_cast<std::size_t>(indices_[t + 1])];
            const glm::vec3 c = v[static_cast<std::size_t>(indices_[t + 2])];
            // The cross product's length is twice the triangle's area. The factor does no harm,
            // because `sample` scales its pick by the same total.
            total += glm::length(glm::cross(b - a, c - a));
            cumulativeArea_.push_back(total);
        }
    }

    /// A strand rooted at a random point of the mesh, with its root texture coordinate.
    PlumoGroomingTool::HairStrand sample(engine::RandomGenerator& random) const {
        // The mesh needs at least one triangle, since `back` has no meaning on an empty list.
        const float pick = random.value() * cumulativeArea_.back();
        // Finds the first running sum that is not below the pick, so a triangle is hit as often as
        // its share of the area. For sizes 1 and 3 the sums are 1 and 4: a pick of 0.5 gives
        // triangle 0, a pick of 2.5 gives triangle 1.
        const auto triangle = static_cast<std::size_t>(
            std::lower_bound(cumulativeArea_.begin(), cumulativeArea_.end(), pick) - cumulativeArea_.begin());
        float b1 = random.value();
        float b2 = random.value();
        // Two free values cover a square, of which the triangle is one half. Points in the other
        // half are mirrored back, which keeps the spread even and every weight at zero or above:
        // 0.75 and 0.5 become 0.25 and 0.5, leaving 0.25 for the first corner.
        if (b1 + b2 > 1.0f) {
            b1 = 1.0f - b1;
            b2 = 1.0f - b2;
        }
        const glm::vec3 weights(1.0f - b1 - b2, b1, b2);
        PlumoGroomingTool::HairStrand strand;
        glm::vec2 uv(0.0f);
        for (int corner = 0; corner < 3; ++corner) {
            const int index = indices_[triangle * 3 + static_cast<std::size_t>(corner)];
            // Vertex indices are stored as floats, which hold whole numbers exactly up to
            // 16,777,216; `rootOf` casts them back to look the vertices up.
            strand.triangles[corner] = static_cast<float>(index);
            uv += mesh_.uv(0)[static_cast<std::size_t>(index)] * weights[corner];
        }
        strand.barycentricCoordinates = weights;
        strand.uv = uv;
        return strand;
    }

    /// The object-space root position of `strand`.
    glm::vec3 rootOf(const PlumoGroomingTool::HairStrand& strand) const {
        // Blends the three corners with the weights stored by `sample`, so it works only for
        // strands sampled from this same mesh.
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
PlumoGroomingTool::HairStrand groomAtRandom(PlumoGroomingTool::HairStrand strand,
                                            engine::RandomGenerator& random) {
    const float heading = random.range(0.0f, glm::two_pi<float>());
    const glm::quat turn = glm::angleAxis(heading, glm::vec3(0.0f, 1.0f, 0.0f));
    // The tilt axis lies flat, at right angles to the strand's y axis, and the angle stays below
    // about 29 degrees (0.5 radians). In the product below the turn is applied first and the tilt
    // second.
    const glm::quat tilt =
        glm::angleAxis(random.range(0.0f, 0.5f), glm::vec3(std::cos(heading), 0.0f, std::sin(heading)));
    strand.rootAndOrientationMatrix = glm::mat4_cast(tilt * turn);
    // The draws inside braces are made from left to right by the language's rules, so a seed gives
    // the same bend with any compiler. As arguments of a plain function call their order would be
    // open.
    strand.bend = {random.range(-1.0f, 1.0f), 0.0f, random.range(-1.0f, 1.0f), random.range(0.2f, 0.8f)};
    strand.scaleMatrix = {1.0f, random.range(0.9f, 1.4f), 0.4f};
    // Each coordinate is 0 or 0.5 by its own coin toss, so the four quadrants are equally likely.
    strand.uvOffset = {random.value() < 0.5f ? 0.0f : 0.5f, random.value() < 0.5f ? 0.0f : 0.5f};
    strand.windContribution = 1.0f;
    return strand;
}

/// One layer of `settings.strands` groomed strands on `mesh`, with one clump level of `settings.clumps`
/// guides (each strand follows its nearest guide) when asked.
std::shared_ptr<PlumoGroomingTool::FurContainer> scatterFur(const engine::Mesh& mesh,
                                                            const FurryObjectSettings& settings) {
    engine::RandomGenerator random(settings.seed);
    const RootSampler sampler(mesh);
    auto layer = std::make_shared<PlumoGroomingTool::HairStrandLayer>();

    std::vector<PlumoGroomingTool::HairStrand> guides;
    std::vector<glm::vec3> guideRoots;
    // With `clumps` at 0 both guide lists stay empty; the strands then keep their default clump
    // fields and no clump level is added below.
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
            // Compares the straight distance to every guide root, so the work grows with strands
            // times guides.
            const auto nearest = std::min_element(guideRoots.begin(), guideRoots.end(), [&](auto a, auto b) {
                return glm::distance(a, root) < glm::distance(b, root);
            });
            // This is a position in `guides`, which later becomes the level's `clumps` unchanged.
            // Sorting or filtering the guides in between would tie strands to the wrong guide.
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

} // namespace

PlumoGroomingTool::FurRenderer& createFurryObject(const FurryObjectSettings& settings,
                                                  const glm::vec3& position) {
    auto mesh = engine::MeshPrimitives::sphere(settings.radius, settings.segments, settings.rings);
    engine::GameObject& object = engine::GameObject::create("furry sphere");
    // Switched off before any component is added, so the fur renderer gets its container and
    // settings before it runs.
    object.setActive(false);
    object.transform().setPosition(position);
    if (settings.skinned) {
        engine::GameObject& bone = engine::GameObject::create("root bone", &object.transform());
        // Every vertex follows bone 0 with full weight, so the skinned sphere moves rigidly with
        // its one bone. The identity bind pose goes with a bone that has no offset from the
        // object.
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
    // The strands refer to vertices of this mesh by index, so it has to be the very mesh given to
    // the renderer above.
    fur.furContainer = scatterFur(*mesh, settings);
    fur.furRendererSettings = std::make_shared<PlumoGroomingTool::FurRendererSettings>();
    fur.furRendererSettings->verletSimulationSettings =
        std::make_shared<PlumoGroomingTool::VerletSimulationSettings>();
    return fur;
}

PlumoGroomingTool::ColliderHelper::SphereColliders::value_type createBenchmarkColliders() {
    PlumoGroomingTool::ColliderHelper::SphereColliders::value_type spheres;
    // Each entry is a centre in x, y, z and a radius in w. Both reach into a furry sphere of the
    // default radius 0.5: the first centre is about 0.59 from the origin, and less its radius of
    // 0.15 that leaves 0.44.
    for (const glm::vec4 sphere :
         {glm::vec4(0.55f, 0.2f, -0.1f, 0.15f), glm::vec4(-0.5f, -0.3f, 0.2f, 0.2f)}) {
        engine::GameObject& object = engine::GameObject::create("collider");
        object.transform().setPosition(glm::vec3(sphere));
        auto& collider = object.addComponent<engine::SphereCollider>();
        collider.setRadius(sphere.w);
        spheres.emplace_back(&collider);
    }
    return spheres;
}

} // namespace content
