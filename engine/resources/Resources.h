#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

namespace engine {

/// The registry of named assets (compute shaders, materials, textures, meshes, fur assets) shared by
/// reference. Assets are keyed by type and name, so a texture and a mesh may share a name.
class Resources {
public:
    /// Registers `asset` as the `T` named `name`, replacing any earlier one.
    template <typename T>
    static void add(std::string name, std::shared_ptr<T> asset) {
        addErased(typeid(T), std::move(name), std::move(asset), nullptr);
    }

    /// Registers a factory that builds the `T` named `name` on its first load; the asset is then kept. A
    /// factory that returns null is asked again on the next load.
    template <typename T>
    static void addFactory(std::string name, std::function<std::shared_ptr<T>()> factory) {
        addErased(typeid(T), std::move(name), nullptr,
                  [factory = std::move(factory)]() -> std::shared_ptr<void> { return factory(); });
    }

    /// The `T` named `name`, or null when there is none (callers report it).
    template <typename T>
    static std::shared_ptr<T> load(std::string_view name) {
        return std::static_pointer_cast<T>(loadErased(typeid(T), name));
    }

    /// True when a `T` named `name` is registered (built or not).
    template <typename T>
    static bool contains(std::string_view name) {
        return containsErased(typeid(T), name);
    }

    /// Unregisters the `T` named `name`; holders keep their reference.
    template <typename T>
    static void remove(std::string_view name) {
        removeErased(typeid(T), name);
    }

    /// Unregisters every asset.
    static void clear();

private:
    using Factory = std::function<std::shared_ptr<void>()>;

    static void addErased(std::type_index type, std::string name, std::shared_ptr<void> asset,
                          Factory factory);
    static std::shared_ptr<void> loadErased(std::type_index type, std::string_view name);
    static bool containsErased(std::type_index type, std::string_view name);
    static void removeErased(std::type_index type, std::string_view name);
};

} // namespace engine
