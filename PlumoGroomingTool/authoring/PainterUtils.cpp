/*
 * Finds meshes and fur objects among scene objects. One lookup picks the mesh of a single object,
 * and the search for the largest mesh applies it to a whole hierarchy. The other follows
 * slash-separated names down from a given parent, or from scene objects when there is none. Each
 * reports a miss as null.
 */
#include "PlumoGroomingTool/authoring/PainterUtils.h"

#include "engine/core/Find.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/SkinnedMeshRenderer.h"

#include <string_view>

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

namespace {

/// The object below `parent` that the names of `path` ("a/b") lead to, one child level per name.
engine::GameObject* findBelow(const engine::Transform& parent, std::string_view path) {
    // For "a/b" the first pass looks up "a" and cuts the path to "b"; the second finds no slash,
    // looks up "b" and stops. A name that is not found leaves `at` null, which ends the walk.
    const engine::Transform* at = &parent;
    while (at != nullptr) {
        const std::size_t slash = path.find('/');
        at = at->find(std::string(path.substr(0, slash)));
        if (slash == std::string_view::npos) {
            break;
        }
        path.remove_prefix(slash + 1);
    }
    return at != nullptr ? &at->gameObject() : nullptr;
}

} // namespace

engine::GameObject* PainterUtils::findExistingFurObject(const std::string& furObjectName,
                                                        const engine::Transform* parent) {
    if (parent != nullptr) {
        return findBelow(*parent, furObjectName);
    }
    const std::size_t slash = furObjectName.find('/');
    if (slash == std::string::npos) {
        return engine::GameObject::find(furObjectName);
    }
    // A path: the first active object named like its first part under which the rest leads somewhere.
    const std::string first = furObjectName.substr(0, slash);
    // Several objects may share the first name, so one without the rest of the path does not end
    // the search. For "Body/BodyFur", "BodyFur" is looked up below each active "Body". Only that
    // first object is tested for being active.
    for (engine::Scene* scene : engine::detail::loadedScenes()) {
        for (const auto& object : scene->objects()) {
            if (object->activeInHierarchy() && object->name() == first) {
                if (engine::GameObject* found =
                        findBelow(object->transform(), std::string_view(furObjectName).substr(slash + 1))) {
                    return found;
                }
            }
        }
    }
    return nullptr;
}

engine::GameObject* PainterUtils::findMeshObject(engine::GameObject& root) {
    engine::GameObject* largest = nullptr;
    // Below any real length, so even a mesh with a span of 0 is accepted when it is the first.
    float largestSpan = -1.0f;
    // A lambda cannot name itself, so it receives itself as `self` in order to recurse.
    const auto visit = [&](auto& self, engine::GameObject& object) -> void {
        if (const auto mesh = getMeshWithoutTransform(&object)) {
            // World space makes scale count: a unit cube scaled by 3 spans about 5.2 and beats an
            // unscaled cube of side 2, at about 3.5.
            const engine::Bounds world = mesh->bounds().transformed(object.transform().localToWorldMatrix());
            const float span = glm::length(world.size());
            if (span > largestSpan) {
                largest = &object;
                largestSpan = span;
            }
        }
        // Children are visited even when their parent has no usable mesh.
        for (engine::Transform* child : object.transform().children()) {
            self(self, child->gameObject());
        }
    };
    visit(visit, root);
    return largest;
}

} // namespace PlumoGroomingTool
