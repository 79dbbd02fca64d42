#include "content/fur/PetFur.h"

#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "content/pets/PetGeometry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace content {
namespace {

using PlumoGroomingTool::HairStrand;

/// The direction fur is combed toward: to the tail and a little down.
const glm::vec3 kComb = glm::normalize(glm::vec3(0.0f, -0.5f, -1.0f));

/// Roots on the triangles of one fur layer, in proportion to their area.
class LayerRoots {
public:
    LayerRoots(const engine::Mesh& mesh, const std::vector<int>& triangles)
        : mesh_(mesh), triangles_(triangles) {
        float total = 0.0f;
        const auto& v = mesh.vertices();
        const auto& indices = mesh.triangles();
        for (const int t : triangles_) {
            const glm::vec3 a = v[static_cast<std::size_t>(indices[static_cast<std::size_t>(t) * 3])];
            const glm::vec3 b = v[static_cast<std::size_t>(indices[static_cast<std::size_t>(t) * 3 + 1])];
            const glm::vec3 c = v[static_cast<std::size_t>(indices[static_cast<std::size_t>(t) * 3 + 2])];
            total += glm::length(glm::cross(b - a, c - a));
            cumulative_.push_back(total);
        }
    }

    bool empty() const { return triangles_.empty() || cumulative_.back() <= 0.0f; }

    /// A strand at a random point, standing along the normal, with its root coordinate, position, normal and
    /// tangent.
    HairStrand sample(engine::RandomGenerator& random, glm::vec3& position, glm::vec3& normal,
                      glm::vec3& tangent) const {
        const float pick = random.value() * cumulative_.back();
        const auto slot = static_cast<std::size_t>(
            std::lower_bound(cumulative_.begin(), cumulative_.end(), pick) - cumulative_.begin());
        const auto triangle = static_cast<std::size_t>(triangles_[std::min(slot, triangles_.size() - 1)]);
        float b1 = random.value();
        float b2 = random.value();
        if (b1 + b2 > 1.0f) {
            b1 = 1.0f - b1;
            b2 = 1.0f - b2;
        }
        const glm::vec3 weights(1.0f - b1 - b2, b1, b2);
        HairStrand strand;
        position = normal = tangent = glm::vec3(0.0f);
        glm::vec2 uv(0.0f);
        for (int corner = 0; corner < 3; ++corner) {
            const auto index =
                static_cast<std::size_t>(mesh_.triangles()[triangle * 3 + static_cast<std::size_t>(corner)]);
            strand.triangles[corner] = static_cast<float>(index);
            uv += mesh_.uv(0)[index] * weights[corner];
            position += mesh_.vertices()[index] * weights[corner];
            normal += mesh_.normals()[index] * weights[corner];
            if (index < mesh_.tangents().size()) {
                tangent += glm::vec3(mesh_.tangents()[index]) * weights[corner];
            }
        }
        strand.barycentricCoordinates = weights;
        strand.uv = uv;
        normal = glm::length(normal) > 1e-6f ? glm::normalize(normal) : glm::vec3(0.0f, 1.0f, 0.0f);
        return strand;
    }

private:
    const engine::Mesh& mesh_;
    std::vector<int> triangles_;
    std::vector<float> cumulative_;
};

/// The shortest rotation that turns +y onto the unit vector `to`.
glm::quat rotationFromUp(const glm::vec3& to) {
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    const glm::vec3 axis = glm::cross(up, to);
    const float sine = glm::length(axis);
    if (sine < 1e-6f) {
        return to.y > 0.0f ? glm::quat(1.0f, 0.0f, 0.0f, 0.0f)
                           : glm::angleAxis(3.14159265f, glm::vec3(1, 0, 0));
    }
    return glm::angleAxis(std::atan2(sine, glm::dot(up, to)), axis / sine);
}

/// The strand groomed as `look` says: leaning from the normal toward the comb direction, curled, sized.
HairStrand groom(HairStrand strand, const PetFurLayer& look, const glm::vec3& normal, glm::vec3 tangent,
                 engine::RandomGenerator& random) {
    // The surface frame the strand kernel stands strands in: (tangent, normal, tangent × normal).
    tangent = tangent - normal * glm::dot(normal, tangent);
    if (glm::dot(tangent, tangent) < 1e-10f) {
        tangent = glm::cross(std::abs(normal.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1), normal);
    }
    tangent = glm::normalize(tangent);
    const glm::mat3 surface(tangent, normal, glm::cross(tangent, normal));

    glm::vec3 comb = kComb - normal * glm::dot(normal, kComb);
    if (glm::dot(comb, comb) < 1e-6f) {
        comb = tangent;
    }
    comb =
        glm::angleAxis(random.range(-look.headingJitter, look.headingJitter), normal) * glm::normalize(comb);
    const float tilt = std::max(0.0f, look.tilt + random.range(-look.tiltJitter, look.tiltJitter));
    const glm::vec3 direction = normal * std::cos(tilt) + comb * std::sin(tilt);
    const glm::vec3 local = glm::transpose(surface) * direction;
    const glm::quat stand = rotationFromUp(glm::normalize(local));
    const glm::quat spin = glm::angleAxis(random.range(-0.6f, 0.6f), glm::vec3(0.0f, 1.0f, 0.0f));
    strand.rootAndOrientationMatrix = glm::mat4_cast(stand * spin);

    const float curlHeading = random.range(0.0f, 6.2831853f);
    strand.bend = {std::cos(curlHeading), 0.0f, std::sin(curlHeading),
                   random.range(look.minBend, look.maxBend)};
    strand.scaleMatrix = {1.0f, random.range(look.minLength, look.maxLength),
                          look.width * random.range(0.85f, 1.15f)};
    strand.uvOffset = {random.value() < 0.5f ? 0.0f : 0.5f, random.value() < 0.5f ? 0.0f : 0.5f};
    strand.windContribution = 1.0f;
    return strand;
}

} // namespace

std::vector<PetFurLayer> PetFur::layersOf(PetCoat coat) {
    if (coat == PetCoat::Woolly) {
        // The dog: woolly curls over the body, short dense fur on the face, ears and paws.
        return {{"Wool", 3200, 160, 0.75f, 1.3f, 1.8f, 0.32f, 0.45f, 0.25f, 1.2f, 1.2f, 2.2f, 4},
                {"Face", 1600, 0, 0.0f, 0.45f, 0.6f, 0.25f, 0.9f, 0.2f, 0.4f, 0.1f, 0.4f, 2}};
    }
    // The cat: a short, sleek coat lying along the body; shorter still on the face.
    return {{"Coat", 3600, 60, 0.35f, 0.6f, 0.8f, 0.25f, 1.15f, 0.1f, 0.25f, 0.05f, 0.25f, 3},
            {"Face", 1400, 0, 0.0f, 0.3f, 0.42f, 0.2f, 1.1f, 0.15f, 0.3f, 0.0f, 0.15f, 2}};
}

int PetFur::layerOf(PetSurface surface) {
    switch (surface) {
    case PetSurface::Coat:
    case PetSurface::Belly:
        return 0;
    case PetSurface::Face:
    case PetSurface::Marking:
        return 1;
    default:
        return -1;
    }
}

std::shared_ptr<PlumoGroomingTool::FurContainer> PetFur::generate(const PetBlueprint& blueprint,
                                                                  const engine::Mesh& mesh) {
    const std::vector<PetFurLayer> looks = layersOf(blueprint.coat);
    std::vector<std::vector<int>> trianglesOf(looks.size());
    const auto& indices = mesh.triangles();
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const glm::vec2 centre = (mesh.uv(0)[static_cast<std::size_t>(indices[t])] +
                                  mesh.uv(0)[static_cast<std::size_t>(indices[t + 1])] +
                                  mesh.uv(0)[static_cast<std::size_t>(indices[t + 2])]) /
                                 3.0f;
        const int part = PetGeometry::partAt(blueprint, centre);
        const int layer = part < 0 ? -1 : layerOf(blueprint.parts[static_cast<std::size_t>(part)].surface);
        if (layer >= 0) {
            trianglesOf[static_cast<std::size_t>(layer)].push_back(static_cast<int>(t / 3));
        }
    }

    auto container = std::make_shared<PlumoGroomingTool::FurContainer>();
    engine::RandomGenerator random(blueprint.seed);
    for (std::size_t l = 0; l < looks.size(); ++l) {
        const PetFurLayer& look = looks[l];
        const LayerRoots roots(mesh, trianglesOf[l]);
        if (roots.empty()) {
            continue;
        }
        glm::vec3 position, normal, tangent;
        std::vector<HairStrand> guides;
        std::vector<glm::vec3> guideRoots;
        for (int i = 0; i < look.clumps; ++i) {
            const HairStrand root = roots.sample(random, position, normal, tangent);
            guides.push_back(groom(root, look, normal, tangent, random));
            guideRoots.push_back(position);
        }
        std::vector<HairStrand> strands;
        strands.reserve(static_cast<std::size_t>(look.strands));
        for (int i = 0; i < look.strands; ++i) {
            HairStrand strand =
                groom(roots.sample(random, position, normal, tangent), look, normal, tangent, random);
            if (!guideRoots.empty()) {
                const auto nearest =
                    std::min_element(guideRoots.begin(), guideRoots.end(), [&](auto a, auto b) {
                        return glm::distance(a, position) < glm::distance(b, position);
                    });
                strand.clumpIndices = static_cast<std::int32_t>(nearest - guideRoots.begin());
                strand.clumpMask = look.clumpMask;
            }
            strands.push_back(strand);
        }
        auto layer = std::make_shared<PlumoGroomingTool::HairStrandLayer>();
        layer->layerName = look.name;
        layer->cardMeshProperties.cardSubdivisionsY = look.rows;
        layer->layerHairStrands = std::move(strands);
        if (!guides.empty()) {
            auto level = std::make_shared<PlumoGroomingTool::ClumpModifierLayer>();
            level->clumps = std::move(guides);
            level->attractionCurve = engine::AnimationCurve::linear(0.0f, 0.2f, 1.0f, 1.0f);
            layer->clumpsModifiers.push_back(level);
        }
        container->layerStrandsList.push_back(layer);
    }
    container->id = static_cast<std::int32_t>(blueprint.seed);
    container->initLods();
    return container;
}

PlumoGroomingTool::FurRenderer& PetFur::addRenderer(engine::GameObject& body,
                                                    std::shared_ptr<PlumoGroomingTool::FurContainer> fur,
                                                    const std::shared_ptr<engine::Texture2D>& colour) {
    auto material = std::make_shared<engine::Material>(std::string(engine::Material::kFur));
    material->name = "Pet fur";
    material->setColor("_MainColor", glm::vec4(1.0f));
    if (colour) {
        material->setTexture("_MainColorTexture", colour);
    }
    // After the opaque bodies, so that fur behind a body is rejected by the depth test.
    material->setRenderQueue(2450);
    auto& renderer = body.addComponent<PlumoGroomingTool::FurRenderer>();
    renderer.furContainer = std::move(fur);
    renderer.material = std::move(material);
    renderer.furRendererSettings = std::make_shared<PlumoGroomingTool::FurRendererSettings>();
    auto motion = std::make_shared<PlumoGroomingTool::VerletSimulationSettings>();
    motion->gravity = {0.0f, -0.5f, 0.0f};
    // Short strands of a few nodes settle in a few solver iterations.
    motion->constraintIterations = 6;
    renderer.furRendererSettings->verletSimulationSettings = motion;
    return renderer;
}

} // namespace content
