#pragma once

#include "engine/core/Component.h"
#include "engine/spline/SplineCurve.h"

#include <vector>

namespace engine {

/// A spline on a scene object: a `SplineCurve` whose nodes are in the object's local space, sampled in
/// world space. t = k is node k, so t = 0 is the first node and t = 1 the second.
///
/// Every node change rebuilds the curve and calls the change listeners. With `autoHandles` on, each change
/// also replaces every node's handle (`SplineNode::direction`) by a smooth one (`setSmoothHandles`), so
/// nodes given only positions make a sensible curve; the listeners are still called once per change.
class Spline : public Component {
public:
    /// The curve, in local space.
    const SplineCurve& curve() const { return curve_; }
    const std::vector<SplineNode>& nodes() const { return curve_.nodes(); }
    int nodeCount() const { return curve_.nodeCount(); }
    /// Node `index`; out of range logs a warning and gives a default node.
    SplineNode node(int index) const { return curve_.node(index); }

    void addNode(const SplineNode& node);
    /// Inserts before `index` (0 to `nodeCount`); out of range logs a warning and changes nothing.
    void insertNode(int index, const SplineNode& node);
    /// Out of range logs a warning and changes nothing.
    void removeNode(int index);
    /// Replaces node `index`; out of range logs a warning and changes nothing.
    void setNode(int index, const SplineNode& node);
    /// Replaces all nodes at once (one change).
    void setNodes(const std::vector<SplineNode>& nodes);

    bool autoHandles() const { return autoHandles_; }
    /// Turning it on smooths the handles at once.
    void setAutoHandles(bool on);
    /// Places every handle along the line through the node's neighbours (one third of the way to the next
    /// node, Catmull-Rom style); end nodes point at their single neighbour.
    void setSmoothHandles();

    /// The frame at t in world space: position through the object's transform, orientation turned by its
    /// rotation (scale changes positions and the tangent, not the orientation).
    SplineSample sample(float t) const;
    /// The frame at t in the object's local space.
    SplineSample sampleLocal(float t) const { return curve_.sample(t); }
    /// Length of the curve in local units.
    float length() const { return curve_.length(); }

    /// Calls `listener` after every node change; the returned id removes it again.
    int addChangedListener(SplineCurve::Listener listener);
    void removeChangedListener(int id);

private:
    /// Applies `change` to the nodes; with `autoHandles` on, on a copy that is smoothed and then assigned.
    template <class Change>
    void edit(Change change);
    static void smooth(std::vector<SplineNode>& nodes);

    SplineCurve curve_;
    bool autoHandles_ = false;
};

} // namespace engine
