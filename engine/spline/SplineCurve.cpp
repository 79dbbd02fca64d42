/*
 * Evaluates a chain of cubic Bézier segments and keeps an arc-length table for each one. Every
 * edit ends in `changed`, which resizes the tables, rebuilds those the edit touched, raises the
 * count and then calls the listeners. Sampling by distance looks up the tables to find a parameter
 * and hands it to `sample`, so both ways of sampling share the same frame rules.
 */
#include "engine/spline/SplineCurve.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/trigonometric.hpp>

namespace engine {
namespace {

constexpr glm::vec3 kForward{0.0f, 0.0f, 1.0f};

// Compares the squared length, so vectors shorter than about 1e-6 count as zero and are never
// normalised.
bool nearlyZero(const glm::vec3& v) {
    return glm::dot(v, v) < 1e-12f;
}

glm::vec3 bezierPoint(const std::array<glm::vec3, 4>& p, float u) {
    const float r = 1.0f - u;
    return r * r * r * p[0] + 3.0f * r * r * u * p[1] + 3.0f * r * u * u * p[2] + u * u * u * p[3];
}

glm::vec3 bezierDerivative(const std::array<glm::vec3, 4>& p, float u) {
    const float r = 1.0f - u;
    return 3.0f * (r * r * (p[1] - p[0]) + 2.0f * r * u * (p[2] - p[1]) + u * u * (p[3] - p[2]));
}

/// Rotation whose +z is `forward` (unit) and whose +y is as close to `up` as possible; when `up` is
/// parallel to `forward`, world up (or, along the y axis, the z axis) stands in for it.
glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up) {
    glm::vec3 right = glm::cross(up, forward);
    if (nearlyZero(right)) {
        // The helper must not be parallel to `forward`, or the second cross product would vanish
        // too. Below 0.99 world up is far enough away; above it the z axis is.
        const glm::vec3 helper = std::abs(forward.y) < 0.99f
                                     ? glm::vec3(0.0f, 1.0f, 0.0f)
                                     : glm::vec3(0.0f, 0.0f, forward.y > 0.0f ? -1.0f : 1.0f);
        right = glm::cross(helper, forward);
    }
    right = glm::normalize(right);
    return glm::quat_cast(glm::mat3(right, glm::cross(forward, right), forward));
}

SplineSample frame(const glm::vec3& position, const glm::vec3& tangent, const glm::vec3& up, float roll) {
    SplineSample sample;
    sample.position = position;
    sample.tangent = tangent;
    // The roll is multiplied on the left, so it turns the finished frame about the tangent. Along
    // +z with up +y, a roll of 90 degrees moves up to -x.
    sample.rotation = glm::angleAxis(glm::radians(roll), tangent) * lookRotation(tangent, up);
    sample.up = sample.rotation * glm::vec3(0.0f, 1.0f, 0.0f);
    return sample;
}

} // namespace

// The length tables depend on the nodes alone, so they can be copied as they are. The count starts
// at 0, which `Spline::edit` relies on to detect a refused change.
SplineCurve::SplineCurve(const SplineCurve& other) : nodes_(other.nodes_), lengths_(other.lengths_) {}

SplineCurve& SplineCurve::operator=(const SplineCurve& other) {
    if (this != &other) {
        nodes_ = other.nodes_;
        // The full range rebuilds every table, so `lengths_` needs no copying. Assigning a curve
        // to itself skips this and announces nothing.
        changed(0, nodeCount() - 1);
    }
    return *this;
}

SplineNode SplineCurve::node(int index) const {
    return validIndex(index, nodeCount(), "node") ? nodes_[static_cast<size_t>(index)] : SplineNode{};
}

void SplineCurve::addNode(const SplineNode& node) {
    nodes_.push_back(node);
    changed(nodeCount() - 1, nodeCount() - 1);
}

void SplineCurve::insertNode(int index, const SplineNode& node) {
    if (!validIndex(index, nodeCount() + 1, "insertNode")) {
        return;
    }
    nodes_.insert(nodes_.begin() + index, node);
    // Tables behind the insertion belong to shifted segments, while `changed` only resizes at the
    // back, so everything from the segment before `index` is rebuilt.
    changed(index, nodeCount() - 1);
}

void SplineCurve::removeNode(int index) {
    if (!validIndex(index, nodeCount(), "removeNode")) {
        return;
    }
    nodes_.erase(nodes_.begin() + index);
    // After the last node is removed, `index` equals the new node count. The range in `changed` is
    // then empty, and the resize alone drops the last table.
    changed(index, nodeCount() - 1);
}

void SplineCurve::setNode(int index, const SplineNode& node) {
    if (!validIndex(index, nodeCount(), "setNode")) {
        return;
    }
    nodes_[static_cast<size_t>(index)] = node;
    // A node's handle shapes the segment leaving it and, mirrored, the one arriving, so `changed`
    // rebuilds both.
    changed(index, index);
}

SplineSample SplineCurve::sample(float t) const {
    if (nodes_.empty()) {
        return {};
    }
    const SplineNode& first = nodes_.front();
    if (nodes_.size() == 1) {
        const glm::vec3 handle = first.direction - first.position;
        return frame(first.position, nearlyZero(handle) ? kForward : glm::normalize(handle), first.up,
                     first.roll);
    }
    // Written so that NaN also clamps to the first node.
    const float clamped = t > 0.0f ? std::min(t, static_cast<float>(nodeCount() - 1)) : 0.0f;
    // The last node has no segment of its own and is reached as the end of the one before. With 3
    // nodes, t = 2 gives segment 1 and u = 1, while t = 1 gives segment 1 and u = 0.
    const int segment = std::min(static_cast<int>(clamped), nodeCount() - 2);
    const float u = clamped - static_cast<float>(segment);
    const auto points = controlPoints(segment);
    glm::vec3 derivative = bezierDerivative(points, u);
    if (nearlyZero(derivative)) {
        // A handle on its node stops the curve there for an instant: take the direction it moves in.
        constexpr float h = 1e-3f;
        derivative = bezierPoint(points, std::min(u + h, 1.0f)) - bezierPoint(points, std::max(u - h, 0.0f));
    }
    // If even that small step is too short to give a direction, the line between the two nodes
    // decides. Nodes in the same place leave `kForward`.
    if (nearlyZero(derivative)) {
        derivative = points[3] - points[0];
    }
    const glm::vec3 tangent = nearlyZero(derivative) ? kForward : glm::normalize(derivative);
    const SplineNode& a = nodes_[static_cast<size_t>(segment)];
    const SplineNode& b = nodes_[static_cast<size_t>(segment) + 1];
    const glm::vec3 up = glm::mix(a.up, b.up, u);
    // Opposite up vectors cancel out halfway, for example +y and -y at u = 0.5, so the segment's
    // first node supplies the up vector there.
    return frame(bezierPoint(points, u), tangent, nearlyZero(up) ? a.up : up, glm::mix(a.roll, b.roll, u));
}

SplineSample SplineCurve::sampleAtDistance(float distance) const {
    if (lengths_.empty()) {
        return sample(0.0f);
    }
    // Negative distances and NaN both become 0.
    float remaining = distance > 0.0f ? distance : 0.0f;
    const int last = static_cast<int>(lengths_.size()) - 1;
    for (int segment = 0; segment <= last; ++segment) {
        const LengthTable& table = lengths_[static_cast<size_t>(segment)];
        // A distance exactly on a boundary stays in the earlier segment, at its end. The last
        // segment takes whatever remains, and the `min` below cuts that to its length.
        if (remaining > table.back() && segment < last) {
            remaining -= table.back();
            continue;
        }
        remaining = std::min(remaining, table.back());
        const auto upper = std::upper_bound(table.begin(), table.end(), remaining);
        // `upper_bound` gives the first entry beyond `remaining`, so the distance lies between
        // entries j - 1 and j. At the full length it gives the end of the table, which the clamp
        // brings back to the last entry. Halfway between entries 4 and 5, j is 5 and f is 0.5, so
        // the parameter is 4.5 / 32 into the segment.
        const int j = std::clamp(static_cast<int>(upper - table.begin()), 1, kLengthSamples);
        const float span = table[static_cast<size_t>(j)] - table[static_cast<size_t>(j) - 1];
        const float f = span > 0.0f ? (remaining - table[static_cast<size_t>(j) - 1]) / span : 0.0f;
        return sample(static_cast<float>(segment) + (static_cast<float>(j - 1) + f) / kLengthSamples);
    }
    return sample(0.0f);
}

float SplineCurve::segmentLength(int index) const {
    return index >= 0 && index < static_cast<int>(lengths_.size())
               ? lengths_[static_cast<size_t>(index)].back()
               : 0.0f;
}

float SplineCurve::length() const {
    float total = 0.0f;
    for (const LengthTable& table : lengths_) {
        total += table.back();
    }
    return total;
}

int SplineCurve::addChangedListener(Listener listener) {
    listeners_.emplace_back(nextListenerId_, std::move(listener));
    // Ids count up from 1 and are not reused, so a negative value can serve callers as "no
    // listener".
    return nextListenerId_++;
}

void SplineCurve::removeChangedListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

// `end` is exclusive; `insertNode` passes one more than the node count because inserting after the
// last node is allowed.
bool SplineCurve::validIndex(int index, int end, const char* operation) const {
    if (index >= 0 && index < end) {
        return true;
    }
    Log::warning(fmt::format("SplineCurve::{}: node index {} is out of range (the spline has {} nodes).",
                             operation, index, nodeCount()));
    return false;
}

// Does no range check: `segment` must lie between 0 and the node count minus 2.
std::array<glm::vec3, 4> SplineCurve::controlPoints(int segment) const {
    const SplineNode& a = nodes_[static_cast<size_t>(segment)];
    const SplineNode& b = nodes_[static_cast<size_t>(segment) + 1];
    // The third point mirrors the end node's handle: a node at x = 10 with its handle at 12 gives
    // 8. This keeps the direction continuous through the node.
    return {a.position, a.direction, 2.0f * b.position - b.direction, b.position};
}

// Adds up straight chords between evenly spaced parameters. Entries never decrease, which the
// binary search in `sampleAtDistance` needs, and the last one is the segment's length.
void SplineCurve::rebuildLength(int segment) {
    const auto points = controlPoints(segment);
    LengthTable& table = lengths_[static_cast<size_t>(segment)];
    table[0] = 0.0f;
    glm::vec3 previous = points[0];
    for (int i = 1; i <= kLengthSamples; ++i) {
        const glm::vec3 point = bezierPoint(points, static_cast<float>(i) / kLengthSamples);
        table[static_cast<size_t>(i)] = table[static_cast<size_t>(i) - 1] + glm::distance(previous, point);
        previous = point;
    }
}

// Both indices refer to the nodes as they are after the edit. Segment k touches nodes k and k + 1,
// hence the start at `firstNode - 1`. Adding a third node passes 2 and 2, which rebuilds only
// segment 1.
void SplineCurve::changed(int firstNode, int lastNode) {
    const int segments = std::max(nodeCount() - 1, 0);
    lengths_.resize(static_cast<size_t>(segments));
    for (int segment = std::max(firstNode - 1, 0); segment <= std::min(lastNode, segments - 1); ++segment) {
        rebuildLength(segment);
    }
    ++changeCount_;
    // A copy, so listeners may add or remove listeners while they run.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) {
        listener();
    }
}

} // namespace engine
