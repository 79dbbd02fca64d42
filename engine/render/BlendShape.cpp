#include "engine/render/BlendShape.h"

namespace engine {
namespace {

void add(glm::vec3& value, const glm::vec3& delta) {
    value += delta;
}

void add(glm::vec4& value, const glm::vec3& delta) {
    value += glm::vec4(delta, 0.0f);
}

/// out += a × ka + b × kb; a list without one entry per vertex (empty or null) counts as zero offsets.
template <class V>
void accumulate(std::span<V> out, const std::vector<glm::vec3>* a, float ka, const std::vector<glm::vec3>& b,
                float kb) {
    const bool hasA = a && a->size() == out.size();
    const bool hasB = b.size() == out.size();
    if (out.empty() || (!hasA && !hasB)) {
        return;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        glm::vec3 delta(0.0f);
        if (hasA) {
            delta += (*a)[i] * ka;
        }
        if (hasB) {
            delta += b[i] * kb;
        }
        add(out[i], delta);
    }
}

} // namespace

void BlendShape::apply(float weight, std::span<glm::vec3> positions, std::span<glm::vec3> normals,
                       std::span<glm::vec4> tangents) const {
    if (frames.empty() || weight == 0.0f) {
        return;
    }
    // The segment [previous frame, frame] holding the weight; a virtual frame of zero offsets sits at 0.
    std::size_t k = 0;
    while (k + 1 < frames.size() && weight > frames[k].weight) {
        ++k;
    }
    const Frame* previous = k == 0 ? nullptr : &frames[k - 1];
    const float w0 = previous ? previous->weight : 0.0f;
    const float t = (weight - w0) / (frames[k].weight - w0);
    accumulate(positions, previous ? &previous->deltaVertices : nullptr, 1.0f - t, frames[k].deltaVertices,
               t);
    accumulate(normals, previous ? &previous->deltaNormals : nullptr, 1.0f - t, frames[k].deltaNormals, t);
    accumulate(tangents, previous ? &previous->deltaTangents : nullptr, 1.0f - t, frames[k].deltaTangents, t);
}

} // namespace engine
