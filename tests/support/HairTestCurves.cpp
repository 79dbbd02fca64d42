/*
 * Supplies hair curves and a one-bone head as test data. The two curve functions only compute and
 * return lists of points, leaving their inputs unchanged. The head comes in two forms, both a
 * sphere wholly bound to one bone: createSkinnedHead builds it as live objects, while
 * writeSkinnedHeadGlb converts the engine's sphere to glTF conventions and writes it to disk.
 */
#include "support/HairTestCurves.h"

#include "engine/assets/GltfBuilder.h"
#include "engine/core/GameObject.h"
#include "engine/render/BoneWeight.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/storage/AtomicFile.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

namespace plumo::test {

// Needs at least 2 points, since t divides by points - 1, and a radius above zero, since the flare
// divides by it. Zero strands give an empty result.
std::vector<Curve> ponytail(const glm::vec3& root, int strands, int points, float length, float radius) {
    std::vector<Curve> curves;
    for (int s = 0; s < strands; ++s) {
        // A golden-angle spiral spreads the roots evenly over the disc.
        const float angle = static_cast<float>(s) * 2.39996f;
        // The square root gives each strand an equal share of the disc's area; a linear radius
        // would crowd the centre. The half offset keeps the first root off the exact centre and
        // the last inside the rim: with 50 strands, r runs from 0.1 to about 0.995 of the radius.
        const float r = radius * std::sqrt((static_cast<float>(s) + 0.5f) / static_cast<float>(strands));
        const glm::vec3 out(std::cos(angle), 0.0f, std::sin(angle));
        Curve curve;
        for (int i = 0; i < points; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(points - 1);
            // The sine is zero at both ends, so a strand starts and finishes at distance r from
            // the axis and swells to 1.6 * r halfway down. Scaling by r / radius makes outer
            // strands bulge more than inner ones.
            const float flare = r + radius * 0.6f * std::sin(t * glm::pi<float>()) * (r / radius);
            curve.push_back(root + out * flare + glm::vec3(0.0f, -length * t, 0.0f));
        }
        curves.push_back(std::move(curve));
    }
    return curves;
}

std::vector<Curve> maneFromMesh(const engine::Mesh& mesh, const std::function<bool(const glm::vec3&)>& region,
                                int points, float length) {
    std::vector<Curve> curves;
    const auto& vertices = mesh.vertices();
    const auto& normals = mesh.normals();
    // The length is measured along the curve, not straight down: 5 points over 0.2 make four
    // segments of 0.05. Because direction is renormalised after every turn, bending never changes
    // that total.
    const float step = length / static_cast<float>(points - 1);
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        if (!region(vertices[v])) {
            continue;
        }
        // A vertex without a normal grows straight up. Vertices that share a position each get a
        // curve of their own.
        glm::vec3 direction = v < normals.size() ? glm::normalize(normals[v]) : glm::vec3(0.0f, 1.0f, 0.0f);
        Curve curve{vertices[v]};
        for (int i = 1; i < points; ++i) {
            // Each segment turns a little further down and back.
            direction = glm::normalize(direction + glm::vec3(0.0f, -0.35f, -0.08f));
            curve.push_back(curve.back() + direction * step);
        }
        curves.push_back(std::move(curve));
    }
    return curves;
}

SkinnedHead createSkinnedHead() {
    engine::GameObject& rig = engine::GameObject::create("Rig");
    engine::GameObject& bone = engine::GameObject::create("Head", &rig.transform());
    auto mesh = engine::MeshPrimitives::sphere(0.5f, 24, 12);
    // Every vertex gives its full weight to bone index 0, which is the single entry of
    // skinned.bones set below.
    mesh->setBoneWeights(std::vector<engine::BoneWeight>(static_cast<std::size_t>(mesh->vertexCount()),
                                                         {{0, 0, 0, 0}, {1.0f, 0.0f, 0.0f, 0.0f}}));
    // Maps mesh space to bone space in the pose at this moment, so the sphere is undeformed until
    // the bone moves relative to the rig. It has to be computed before anything poses the bone.
    mesh->setBindposes({bone.transform().worldToLocalMatrix() * rig.transform().localToWorldMatrix()});
    auto& skinned = rig.addComponent<engine::SkinnedMeshRenderer>();
    skinned.setSharedMesh(mesh);
    skinned.bones = {bone.transform()};
    skinned.rootBone = bone.transform();
    skinned.updateWhenOffscreen = true;
    return {&rig, &bone};
}

void writeSkinnedHeadGlb(const std::filesystem::path& file) {
    const auto mesh = engine::MeshPrimitives::sphere(0.5f, 32, 16);
    GltfBuilder b;
    std::vector<float> positions;
    std::vector<float> normals;
    for (std::size_t i = 0; i < mesh->vertices().size(); ++i) {
        // glTF is right-handed: x is negated on load, so it is negated here too.
        const glm::vec3 p = mesh->vertices()[i];
        const glm::vec3 n = mesh->normals()[i];
        positions.insert(positions.end(), {-p.x, p.y, p.z});
        normals.insert(normals.end(), {-n.x, n.y, n.z});
    }
    std::vector<std::uint16_t> indices;
    const std::vector<int> triangles = mesh->triangles();
    for (std::size_t i = 0; i < triangles.size(); i += 3) {
        // Negating x flips the winding: write the triangles the other way round.
        indices.insert(indices.end(), {static_cast<std::uint16_t>(triangles[i]),
                                       static_cast<std::uint16_t>(triangles[i + 2]),
                                       static_cast<std::uint16_t>(triangles[i + 1])});
    }
    const std::size_t count = mesh->vertices().size();
    std::vector<std::uint8_t> joints(count * 4, 0);
    std::vector<std::uint8_t> weights(count * 4, 0);
    for (std::size_t i = 0; i < count; ++i) {
        // Only the first of the four influences counts. As a normalised byte 255 reads as 1.0, and
        // the zero-filled joints point it at the first joint of the skin.
        weights[4 * i] = 255;
    }
    std::vector<float> bind;
    const glm::mat4 identity(1.0f);
    for (int k = 0; k < 16; ++k) {
        // glm indexes by column and then row, and glTF stores matrices column by column, so k = 7
        // is column 1, row 3. Identity fits because no node below has a transform.
        bind.push_back(identity[k / 4][k % 4]);
    }
    nlohmann::json primitive = {
        {"attributes",
         {{"POSITION", b.floats(positions, "VEC3")},
          {"NORMAL", b.floats(normals, "VEC3")},
          {"JOINTS_0", b.accessor(joints, "VEC4", GltfBuilder::kUnsignedByte)},
          {"WEIGHTS_0", b.accessor(weights, "VEC4", GltfBuilder::kUnsignedByte, true)}}},
        {"indices", b.indices(indices)},
        {"material", 0}};
    b.json["materials"] =
        nlohmann::json::array({{{"pbrMetallicRoughness", {{"baseColorFactor", {0.85, 0.62, 0.5, 1.0}}}}}});
    b.json["meshes"] =
        nlohmann::json::array({{{"name", "Head"}, {"primitives", nlohmann::json::array({primitive})}}});
    // Joints are node indices: 1 is HeadBone in the nodes array below, so reordering that array
    // means changing this number, the children list and the scene root too.
    b.json["skins"] =
        nlohmann::json::array({{{"joints", {1}}, {"inverseBindMatrices", b.floats(bind, "MAT4")}}});
    b.json["nodes"] = nlohmann::json::array({{{"name", "Armature"}, {"children", {1, 2}}},
                                             {{"name", "HeadBone"}},
                                             {{"name", "Head"}, {"mesh", 0}, {"skin", 0}}});
    b.json["scenes"] = nlohmann::json::array({{{"nodes", {0}}}});
    b.json["scene"] = 0;
    const std::vector<std::uint8_t> bytes = b.glb();
    (void)engine::AtomicFile::write(file, bytes);
}

} // namespace plumo::test
