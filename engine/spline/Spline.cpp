/*
 * Edits a node curve held by a scene object and samples it in world space. The node-changing
 * methods all pass through `edit`, which works on the curve directly or, with automatic handles,
 * on a copy that is smoothed and assigned back. `curve_` stays the same object throughout, so its
 * listeners survive each assignment.
 */
#include "engine/spline/Spline.h"

#include "engine/core/Transform.h"

#include <glm/geometric.hpp>

namespace engine {
namespace {

SplineCurve curveOf(const std::vector<SplineNode>& nodes) {
    SplineCurve curve;
    for (const SplineNode& node : nodes) {
        curve.addNode(node);
    }
    return curve;
}

} // namespace

// A copied curve starts with a change count of 0, so a count still at 0 after `change` means the
// index was refused. Returning then leaves `curve_` untouched and its listeners uncalled.
template <class Change>
void Spline::edit(Change change) {
    if (!autoHandles_) {
        change(curve_);
        return;
    }
    SplineCurve copy = curve_;
    change(copy);
    if (copy.changeCount() == 0) {
        return; // refused (and reported) by the curve
    }
    std::vector<SplineNode> nodes = copy.nodes();
    smooth(nodes);
    curve_ = curveOf(nodes);
}

void Spline::addNode(const SplineNode& node) {
    edit([&](SplineCurve& c) { c.addNode(node); });
}

void Spline::insertNode(int index, const SplineNode& node) {
    edit([&](SplineCurve& c) { c.insertNode(index, node); });
}

void Spline::removeNode(int index) {
    edit([&](SplineCurve& c) { c.removeNode(index); });
}

void Spline::setNode(int index, const SplineNode& node) {
    edit([&](SplineCurve& c) { c.setNode(index, node); });
}

void Spline::setNodes(const std::vector<SplineNode>& nodes) {
    // `curveOf` adds the nodes to a temporary curve without listeners, so the single assignment is
    // the one change that gets announced.
    edit([&](SplineCurve& c) { c = curveOf(nodes); });
}

void Spline::setAutoHandles(bool on) {
    autoHandles_ = on;
    if (on) {
        setSmoothHandles();
    }
}

void Spline::setSmoothHandles() {
    std::vector<SplineNode> nodes = curve_.nodes();
    smooth(nodes);
    curve_ = curveOf(nodes);
}

void Spline::smooth(std::vector<SplineNode>& nodes) {
    const size_t n = nodes.size();
    if (n < 2) {
        return;
    }
    // Only positions are read and only handles written, so smoothing in place doesn't depend on
    // order. Nodes at x = 0, 3 and 9 get handles at 1, 4.5 and 11.
    for (size_t i = 0; i < n; ++i) {
        const glm::vec3& before = nodes[i == 0 ? 0 : i - 1].position;
        const glm::vec3& after = nodes[i + 1 == n ? n - 1 : i + 1].position;
        // Catmull-Rom tangent: (after - before) / 2 per unit of t, one third of it to the Bézier handle;
        // an end node has only one neighbour, whose full difference stands in.
        const float span = (i == 0 || i + 1 == n) ? 1.0f : 2.0f;
        nodes[i].direction = nodes[i].position + (after - before) / (3.0f * span);
    }
}

SplineSample Spline::sample(float t) const {
    const SplineSample local = curve_.sample(t);
    const Transform& tr = transform();
    SplineSample world;
    world.position = tr.transformPoint(local.position);
    const glm::vec3 tangent = tr.transformVector(local.tangent);
    // A scale that flattens the tangent to zero would make `normalize` divide by zero, so the
    // local tangent stands in.
    world.tangent = glm::dot(tangent, tangent) > 0.0f ? glm::normalize(tangent) : local.tangent;
    world.rotation = tr.rotation() * local.rotation;
    world.up = world.rotation * glm::vec3(0.0f, 1.0f, 0.0f);
    return world;
}

int Spline::addChangedListener(SplineCurve::Listener listener) {
    return curve_.addChangedListener(std::move(listener));
}

void Spline::removeChangedListener(int id) {
    curve_.removeChangedListener(id);
}

} // namespace engine
