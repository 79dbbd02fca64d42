#pragma once

#include "engine/spline/SplineNode.h"

#include <array>
#include <cstdint>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <utility>
#include <vector>

namespace engine {

/// The curve's frame at one parameter.
struct SplineSample {
    glm::vec3 position{0.0f};
    /// Unit direction of travel.
    glm::vec3 tangent{0.0f, 0.0f, 1.0f};
    /// Unit up axis of the frame: the interpolated node up vector made square to the tangent, then rolled.
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    /// Frame orientation: `rotation * (0,0,1)` is the tangent, `rotation * (0,1,0)` is `up`.
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

/// A chain of cubic Bézier segments through its nodes, in local space. Segment k runs from node k (control
/// point: its `direction`) to node k + 1 (control point: its `direction` mirrored through its position),
/// so the parameter t = k is node k. Up vectors and rolls are interpolated linearly along each segment.
/// Every node change bumps `changeCount` and calls the change listeners, so dependants can rebuild.
class SplineCurve {
public:
    /// Samples per segment of the arc-length table behind lengths and `sampleAtDistance`.
    static constexpr int kLengthSamples = 32;
    using Listener = std::function<void()>;

    SplineCurve() = default;
    /// Copies the nodes only: listeners and the change count belong to each object, and assigning counts as a
    /// change of the target.
    SplineCurve(const SplineCurve& other);
    SplineCurve& operator=(const SplineCurve& other);

    const std::vector<SplineNode>& nodes() const { return nodes_; }
    int nodeCount() const { return static_cast<int>(nodes_.size()); }
    /// Node `index`; an index out of range logs a warning and gives a default node.
    SplineNode node(int index) const;

    void addNode(const SplineNode& node);
    /// Inserts before `index` (0 to `nodeCount`); out of range logs a warning and changes nothing.
    void insertNode(int index, const SplineNode& node);
    /// Out of range logs a warning and changes nothing.
    void removeNode(int index);
    /// Replaces node `index`; out of range logs a warning and changes nothing.
    void setNode(int index, const SplineNode& node);

    /// The frame at t, clamped to [0, nodeCount - 1]. One node gives its own place; no node gives the origin.
    SplineSample sample(float t) const;
    /// The frame at `distance` along the curve from the first node, clamped to [0, `length`].
    SplineSample sampleAtDistance(float distance) const;
    /// Approximate length of segment `index` (0 outside the segments).
    float segmentLength(int index) const;
    /// Approximate length of the whole curve.
    float length() const;

    /// Incremented by every node change.
    std::uint64_t changeCount() const { return changeCount_; }
    /// Calls `listener` after every node change; the returned id removes it again.
    int addChangedListener(Listener listener);
    void removeChangedListener(int id);

private:
    using LengthTable = std::array<float, kLengthSamples + 1>;

    bool validIndex(int index, int end, const char* operation) const;
    /// The four Bézier control points of segment `segment`.
    std::array<glm::vec3, 4> controlPoints(int segment) const;
    void rebuildLength(int segment);
    void changed(int firstNode, int lastNode);

    std::vector<SplineNode> nodes_;
    /// Per segment: arc length from its start at each of the evenly spaced samples.
    std::vector<LengthTable> lengths_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListenerId_ = 1;
    std::uint64_t changeCount_ = 0;
};

} // namespace engine
