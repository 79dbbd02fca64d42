#include "content/templates/CustomerFigure.h"

#include "content/templates/CustomerWalk.h"
#include "content/templates/Props.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "game/actors/NPCController.h"

#include <cmath>
#include <vector>

namespace content {
namespace {

using engine::GameObject;
using engine::MeshPrimitives;

constexpr glm::vec4 kInk{0.20f, 0.14f, 0.12f, 1.0f};
constexpr int kMouthSegments = 10;
constexpr float kMouthHalfWidth = 0.075f;

/// A flat strip from `x0` to `x1` at height `y`, `thickness` high, seen from both sides, as vertices
/// appended to `v` and triangles to `tris`.
void strip(std::vector<glm::vec3>& v, std::vector<int>& tris, float x0, float x1, float y, float thickness,
           int segments) {
    const int base = static_cast<int>(v.size());
    for (int i = 0; i <= segments; ++i) {
        const float x = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(segments);
        v.push_back({x, y - thickness / 2.0f, 0.0f});
        v.push_back({x, y + thickness / 2.0f, 0.0f});
    }
    for (int i = 0; i < segments; ++i) {
        const int a = base + 2 * i;
        tris.insert(tris.end(), {a, a + 1, a + 3, a, a + 3, a + 2, a, a + 3, a + 1, a, a + 2, a + 3});
    }
}

/// The mouth and the two brows in one mesh, with the blend shapes "Happy" (0: a smile, raised brows) and
/// "Angry" (1: a frown, brows drawn down toward the nose).
std::shared_ptr<engine::Mesh> faceMesh() {
    std::vector<glm::vec3> v;
    std::vector<int> tris;
    strip(v, tris, -kMouthHalfWidth, kMouthHalfWidth, -0.09f, 0.022f, kMouthSegments);
    const int mouthEnd = static_cast<int>(v.size());
    strip(v, tris, -0.13f, -0.04f, 0.1f, 0.022f, 1);
    strip(v, tris, 0.04f, 0.13f, 0.1f, 0.022f, 1);

    std::vector<glm::vec3> happy(v.size(), glm::vec3(0.0f));
    std::vector<glm::vec3> angry(v.size(), glm::vec3(0.0f));
    for (int i = 0; i < static_cast<int>(v.size()); ++i) {
        const float x = v[i].x;
        if (i < mouthEnd) {
            // The corners curve: up for a smile, down for a frown.
            const float curve = (x / kMouthHalfWidth) * (x / kMouthHalfWidth);
            happy[i].y = 0.045f * curve - 0.01f;
            angry[i].y = -0.04f * curve + 0.01f;
        } else {
            const bool inner = std::abs(x) < 0.06f;
            happy[i].y = 0.025f;
            angry[i].y = inner ? -0.04f : 0.01f;
        }
    }
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->setVertices(v);
    mesh->setNormals(std::vector<glm::vec3>(v.size(), {0.0f, 0.0f, 1.0f}));
    mesh->setTriangles(tris);
    mesh->addBlendShapeFrame("Happy", 100.0f, happy);
    mesh->addBlendShapeFrame("Angry", 100.0f, angry);
    return mesh;
}

/// A part of the figure: `mesh` scaled to `scale`, under `parent`.
GameObject& part(const char* name, std::shared_ptr<engine::Mesh> mesh, const glm::vec4& colour,
                 const glm::vec3& position, const glm::vec3& scale, engine::Transform& parent) {
    GameObject& object = prop(name, std::move(mesh), colour, position, &parent);
    object.transform().setLocalScale(scale);
    return object;
}

/// A limb hanging from a joint at `joint`: returns the joint, which turns the limb.
engine::Transform& limb(const char* name, engine::Transform& parent, const glm::vec3& joint, float length,
                        float thickness, const glm::vec4& colour, const glm::vec4& end) {
    engine::Transform& pivot = marker(parent.gameObject(), name, joint);
    part("Limb", MeshPrimitives::sphere(0.5f, 16, 8), colour, {0.0f, -length / 2.0f, 0.0f},
         {thickness, length, thickness}, pivot);
    part("End", MeshPrimitives::sphere(0.5f, 12, 6), end, {0.0f, -length, 0.02f},
         glm::vec3(thickness * 1.15f), pivot);
    return pivot;
}

/// Hair, and a cap or a hat over it, on the head (a ball of diameter 0.4 looking along +z).
void addHeadwear(engine::Transform& head, const CustomerLook& look) {
    const auto ball = [] { return MeshPrimitives::sphere(0.5f, 24, 12); };
    part("Hair", ball(), look.hair, {0.0f, 0.08f, -0.04f}, {0.42f, 0.3f, 0.42f}, head);
    switch (look.headwear) {
    case Headwear::ShortHair:
        break;
    case Headwear::Bun:
        part("Bun", ball(), look.hair, {0.0f, 0.24f, -0.06f}, glm::vec3(0.17f), head);
        break;
    case Headwear::Cap:
        part("Cap", ball(), look.accent, {0.0f, 0.12f, -0.01f}, {0.43f, 0.24f, 0.43f}, head);
        part("Peak", ball(), look.accent, {0.0f, 0.1f, 0.18f}, {0.26f, 0.02f, 0.18f}, head);
        break;
    case Headwear::SunHat:
        part("Brim", ball(), look.hair, {0.0f, 0.12f, 0.0f}, {0.72f, 0.025f, 0.72f}, head);
        part("Crown", ball(), look.hair, {0.0f, 0.2f, 0.0f}, {0.36f, 0.16f, 0.36f}, head);
        part("Band", ball(), look.accent, {0.0f, 0.15f, 0.0f}, {0.37f, 0.05f, 0.37f}, head);
        break;
    }
}

} // namespace

void buildCustomerFigure(GameObject& root, NPCController& npc, const CustomerLook& look) {
    engine::Transform& body = root.transform();
    auto& animator = root.addComponent<engine::Animator>();
    animator.bind("Walking", {engine::Motion::Shape::Bob, engine::Motion::Start::WhileBool, 0.8f, 0.05f});
    animator.bind("PickUp", {engine::Motion::Shape::Hop, engine::Motion::Start::OnTrigger, 0.4f, 0.12f});
    animator.bind("Drop", {engine::Motion::Shape::Hop, engine::Motion::Start::OnTrigger, 0.4f, 0.08f});

    auto& walk = root.addComponent<CustomerWalk>();
    const glm::vec4 shoes{0.25f, 0.20f, 0.18f, 1.0f};
    walk.leftLeg = limb("Left leg", body, {-0.13f, 0.82f, 0.0f}, 0.8f, 0.2f, look.trousers, shoes);
    walk.rightLeg = limb("Right leg", body, {0.13f, 0.82f, 0.0f}, 0.8f, 0.2f, look.trousers, shoes);
    part("Torso", MeshPrimitives::sphere(0.5f, 24, 12), look.shirt, {0.0f, 1.15f, 0.0f},
         {0.55f * look.build, 0.75f, 0.38f * look.build}, body);
    // A round patch on the chest in the accent colour: a badge of the customer's style.
    part("Patch", MeshPrimitives::sphere(0.5f, 16, 8), look.accent, {0.0f, 1.2f, 0.17f * look.build},
         {0.2f, 0.2f, 0.06f}, body);
    const float shoulder = 0.34f * look.build;
    walk.leftArm = limb("Left arm", body, {-shoulder, 1.42f, 0.0f}, 0.6f, 0.14f, look.shirt, look.skin);
    walk.rightArm = limb("Right arm", body, {shoulder, 1.42f, 0.0f}, 0.6f, 0.14f, look.shirt, look.skin);

    // The head looks along +z, the way the customer walks and turns to the camera.
    engine::Transform& head = marker(root, "Head", {0.0f, 1.75f, 0.0f});
    part("Skull", MeshPrimitives::sphere(0.5f, 24, 12), look.skin, glm::vec3(0.0f), glm::vec3(0.4f), head);
    addHeadwear(head, look);
    part("Left eye", MeshPrimitives::sphere(0.5f, 12, 6), kInk, {-0.08f, 0.03f, 0.18f}, glm::vec3(0.055f),
         head);
    part("Right eye", MeshPrimitives::sphere(0.5f, 12, 6), kInk, {0.08f, 0.03f, 0.18f}, glm::vec3(0.055f),
         head);
    GameObject& face = GameObject::create("Face", &head);
    face.transform().setLocalPosition({0.0f, 0.0f, 0.2f});
    auto& faceRenderer = face.addComponent<engine::SkinnedMeshRenderer>();
    faceRenderer.setSharedMesh(faceMesh());
    faceRenderer.updateWhenOffscreen = true;
    auto ink = std::make_shared<engine::Material>("Unlit");
    ink->setColor("_Color", kInk);
    faceRenderer.setSharedMaterial(ink);
    npc.characterFaceSkinnedMesh = faceRenderer;

    // The pet sits on the customer's right, held by the right arm, so the face stays in view.
    npc.petAttachmentPivot = marker(root, "Arms", {0.62f, 0.72f, 0.3f});
    walk.carryPivot = npc.petAttachmentPivot;
}

} // namespace content
