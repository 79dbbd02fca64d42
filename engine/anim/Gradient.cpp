/*
 * Evaluates colour and alpha ramps from sorted key lists. `setKeys` limits and sorts both lists
 * before storing them, and `evaluate` depends on that order because it finds the neighbouring keys
 * by binary search. Colour and alpha run through the same template with different fallbacks.
 */
#include "engine/anim/Gradient.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <glm/common.hpp>
#include <string_view>

namespace engine {
namespace {

template <typename Key>
void limitAndSort(std::vector<Key>& keys, std::string_view kind) {
    if (keys.size() > Gradient::kMaxKeys) {
        Log::warning(fmt::format("Gradient: {} {} keys given, only the first {} are kept.", keys.size(), kind,
                                 Gradient::kMaxKeys));
        keys.resize(Gradient::kMaxKeys);
    }
    // A stable sort keeps keys of equal time in the given order. Two such keys make a hard edge:
    // the first ends the ramp before it, the last starts the one after it.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

/// Evaluates one key list; `read` gives a key's value.
template <typename Value, typename Key, typename Read>
Value evaluateKeys(const std::vector<Key>& keys, GradientMode mode, float time, Value fallback, Read read) {
    if (keys.empty()) {
        return fallback;
    }
    const auto next =
        std::lower_bound(keys.begin(), keys.end(), time, [](const Key& k, float t) { return k.time < t; });
    if (next == keys.end()) {
        return read(keys.back());
    }
    if (next == keys.begin() || mode == GradientMode::Fixed) {
        return read(*next);
    }
    const Key& previous = *(next - 1);
    // The search gives previous.time < time <= next->time, so the divisor is positive. With keys
    // at 0.2 and 0.6, time 0.3 gives 0.1 / 0.4 = 0.25.
    const float f = (time - previous.time) / (next->time - previous.time);
    return glm::mix(read(previous), read(*next), f);
}

} // namespace

Gradient::Gradient()
    : colorKeys_{{glm::vec3(1.0f), 0.0f}, {glm::vec3(1.0f), 1.0f}}, alphaKeys_{{1.0f, 0.0f}, {1.0f, 1.0f}} {}

void Gradient::setKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
    limitAndSort(colorKeys, "colour");
    limitAndSort(alphaKeys, "alpha");
    colorKeys_ = std::move(colorKeys);
    alphaKeys_ = std::move(alphaKeys);
}

glm::vec4 Gradient::evaluate(float time) const {
    const glm::vec3 color = evaluateKeys(colorKeys_, mode_, time, glm::vec3(1.0f),
                                         [](const GradientColorKey& k) { return k.color; });
    const float alpha =
        evaluateKeys(alphaKeys_, mode_, time, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; });
    return {color, alpha};
}

} // namespace engine
