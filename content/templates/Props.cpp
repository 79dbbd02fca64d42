/*
 * Small builders that the other templates assemble their objects from. Each object builder creates
 * a game object, places it in its parent's local space and returns a reference to it or its
 * transform, so callers can add components or scale it afterwards.
 */
#include "content/templates/Props.h"

#include "content/templates/RoomTextures.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"

#include <vector>

namespace content {

engine::GameObject& prop(const std::string& name, std::shared_ptr<engine::Mesh> mesh, const glm::vec4& color,
                         const glm::vec3& localPosition, engine::Transform* parent) {
    auto& object = engine::GameObject::create(name, parent);
    object.transform().setLocalPosition(localPosition);
    object.addComponent<engine::MeshFilter>().setSharedMesh(std::move(mesh));
    // A new material for each prop, so recolouring one leaves the others alone, even when they
    // share a mesh.
    auto material = std::make_shared<engine::Material>("Lit");
    material->setColor("_Color", color);
    object.addComponent<engine::MeshRenderer>().setSharedMaterial(material);
    return object;
}

engine::Transform& marker(engine::GameObject& parent, const std::string& name,
                          const glm::vec3& localPosition) {
    engine::Transform& t = engine::GameObject::create(name, &parent.transform()).transform();
    t.setLocalPosition(localPosition);
    return t;
}

// Instantiates the prefab once and switches that instance off only after the builder's result
// exists. Callers get the instance, not the prefab.
engine::GameObject& templateOf(const std::string& name, std::function<void(engine::GameObject&)> builder) {
    engine::GameObject& object = engine::Prefab::create(name, std::move(builder))->instantiate();
    object.setActive(false);
    return object;
}

std::shared_ptr<engine::Texture2D> swatch(const glm::vec4& colour) {
    auto texture = std::make_shared<engine::Texture2D>(1, 1);
    // One pixel, to match the 1 by 1 texture.
    const std::vector<glm::vec4> pixels{colour};
    texture->setPixels(pixels);
    return texture;
}

engine::GameObject& shadowUnder(engine::Transform& parent, const glm::vec2& size) {
    // Drawn on the first call and shared by every later shadow; only the mesh and material are
    // made anew.
    static const std::shared_ptr<engine::Texture2D> shadow = RoomTextures::softShadow();
    auto& object = engine::GameObject::create("Shadow", &parent);
    // Raised slightly so the shadow does not flicker against a floor at the parent's origin.
    object.transform().setLocalPosition({0.0f, 0.01f, 0.0f});
    object.addComponent<engine::MeshFilter>().setSharedMesh(engine::MeshPrimitives::plane(size.x, size.y));
    auto material = std::make_shared<engine::Material>("Unlit");
    material->setMainTexture(shadow);
    // Blending needs the floor drawn first, which the transparent queue ensures by coming after
    // the opaque objects.
    material->blendMode = engine::BlendMode::AlphaBlend;
    material->setRenderQueue(engine::RenderQueue::Transparent);
    object.addComponent<engine::MeshRenderer>().setSharedMaterial(material);
    return object;
}

} // namespace content
