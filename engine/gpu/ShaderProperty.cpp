/*
 * Interns property names into ids counting up from 1, in one registry whose lock covers lookup and
 * insertion together, so two threads cannot give one name two ids. Names are never removed, which
 * keeps ids stable.
 */
#include "engine/gpu/ShaderProperty.h"

#include <deque>
#include <fmt/format.h>
#include <mutex>
#include <unordered_map>

namespace engine {
namespace {

// `is_transparent` lets `find` take a string_view without building a string.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

struct Registry {
    std::mutex mutex;
    std::deque<std::string> names; // id n is names[n - 1]
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> ids;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

} // namespace

int ShaderProperty::id(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (auto it = r.ids.find(name); it != r.ids.end()) {
        return it->second;
    }
    r.names.emplace_back(name);
    // Taken after the append, so the first name gets 1 and sits at index 0.
    const int id = static_cast<int>(r.names.size());
    r.ids.emplace(r.names.back(), id);
    return id;
}

std::string ShaderProperty::name(int id) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (id >= 1 && static_cast<size_t>(id) <= r.names.size()) {
        return r.names[static_cast<size_t>(id) - 1];
    }
    return fmt::format("#{}", id);
}

} // namespace engine
