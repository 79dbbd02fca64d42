#include "PlumoGroomingTool/authoring/PainterUtils.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace PlumoGroomingTool {

std::shared_ptr<engine::Mesh> PainterUtils::getMeshWithoutTransform(const engine::GameObject* object) {
    if (object == nullptr) {
        return nullptr;
    }
    const auto* filter = object->getComponent<engine::MeshFilter>();
    const auto* skinned = object->getComponent<engine::SkinnedMeshRenderer>();
    if (filter != nullptr && skinned == nullptr) {
        return filter->sharedMesh();
    }
    if (skinned != nullptr && filter == nullptr) {
        return skinned->sharedMesh();
    }
    return nullptr;
}

engine::GameObject* PainterUtils::findExistingFurObject(const std::string& furObjectName,
                                                        const engine::Transform* parent) {
    if (parent == nullptr) {
        return engine::GameObject::find(furObjectName);
    }
    engine::Transform* child = parent->find(furObjectName);
    return child != nullptr ? &child->gameObject() : nullptr;
}

engine::GameObject* PainterUtils::findMeshObject(engine::GameObject& root) {
    engine::GameObject* largest = nullptr;
    float largestSpan = -1.0f;
    const auto visit = [&](auto& self, engine::GameObject& object) -> void {
        if (const auto mesh = getMeshWithoutTransform(&object)) {
            const engine::Bounds world = mesh->bounds().transformed(object.transform().localToWorldMatrix());
            const float span = glm::length(world.size());
            if (span > largestSpan) {
                largest = &object;
                largestSpan = span;
            }
        }
        for (engine::Transform* child : object.transform().children()) {
            self(self, child->gameObject());
        }
    };
    visit(visit, root);
    return largest;
}

} // namespace PlumoGroomingTool
