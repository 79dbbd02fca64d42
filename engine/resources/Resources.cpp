/*
 * Keeps assets in one process-wide table, keyed first by type and then by name, with the types
 * erased to shared void pointers. An entry holds either a finished asset or a factory, and
 * loadErased turns the second into the first on demand. Each operation holds the registry's lock
 * throughout, factories included, so two threads cannot build the same asset at once.
 */
#include "engine/resources/Resources.h"

#include <map>
#include <mutex>
#include <unordered_map>

namespace engine {
namespace {

struct Entry {
    std::shared_ptr<void> asset;
    std::function<std::shared_ptr<void>()> factory;
};

using Named = std::map<std::string, Entry, std::less<>>;

struct Registry {
    // Recursive, so a factory may load the assets it is built from.
    std::recursive_mutex mutex;
    // The type key is what makes the cast back from void in Resources::load valid.
    std::unordered_map<std::type_index, Named> assets;
};

Registry& registry() {
    static Registry r;
    return r;
}

// The caller must hold the lock, and the pointer is good only until the entry is removed.
Entry* find(Registry& r, std::type_index type, std::string_view name) {
    auto named = r.assets.find(type);
    if (named == r.assets.end()) {
        return nullptr;
    }
    auto found = named->second.find(name);
    return found != named->second.end() ? &found->second : nullptr;
}

} // namespace

void Resources::addErased(std::type_index type, std::string name, std::shared_ptr<void> asset,
                          Factory factory) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.assets[type].insert_or_assign(std::move(name), Entry{std::move(asset), std::move(factory)});
}

std::shared_ptr<void> Resources::loadErased(std::type_index type, std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    Entry* entry = find(r, type, name);
    // Ends here for an unknown name, a finished asset, or an entry with neither asset nor factory,
    // which yields null.
    if (!entry || entry->asset || !entry->factory) {
        return entry ? entry->asset : nullptr;
    }
    // The factory may add or load other assets, so it runs from a copy and the entry is found again.
    auto factory = entry->factory;
    auto asset = factory();
    // Storing the asset drops the factory, so it is not built again. A null result leaves the
    // factory in place for another try, and if the factory removed its own entry, the asset is
    // returned without being kept.
    if (asset && (entry = find(r, type, name))) {
        *entry = Entry{asset, nullptr};
    }
    return asset;
}

bool Resources::containsErased(std::type_index type, std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return find(r, type, name) != nullptr;
}

void Resources::removeErased(std::type_index type, std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (auto named = r.assets.find(type); named != r.assets.end()) {
        if (auto found = named->second.find(name); found != named->second.end()) {
            named->second.erase(found);
        }
    }
}

void Resources::clear() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.assets.clear();
}

} // namespace engine
