#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

#include <vector>

namespace engine {

namespace detail {
std::vector<Scene*> loadedScenes();
}

/// The first component of type T on an object active in the hierarchy of a loaded scene
/// (or any object with `includeInactive`), or null.
template <class T>
T* findObjectOfType(bool includeInactive = false) {
    for (Scene* scene : detail::loadedScenes()) {
        for (const auto& object : scene->objects()) {
            if (includeInactive || object->activeInHierarchy()) {
                if (T* t = object->template getComponent<T>()) {
                    return t;
                }
            }
        }
    }
    return nullptr;
}

/// Every component of type T on active objects of the loaded scenes.
template <class T>
std::vector<T*> findObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (Scene* scene : detail::loadedScenes()) {
        for (const auto& object : scene->objects()) {
            if (includeInactive || object->activeInHierarchy()) {
                for (T* t : object->template getComponents<T>()) {
                    out.push_back(t);
                }
            }
        }
    }
    return out;
}

} // namespace engine
