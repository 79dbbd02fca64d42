#pragma once

#include "PlumoGroomingTool/authoring/Barycentric.h"
#include "PlumoGroomingTool/authoring/PointOnMesh.h"

namespace PlumoGroomingTool {

/// Barycentric coordinates of placed points.
class BaryCentricExtensions {
public:
    /// The `Barycentric` of `point.pos` in the point's triangle, keeping the point.
    static Barycentric creatBaryCentricMeshCoordinates(const PointOnMesh& point) {
        Barycentric coordinates(point.vertex1, point.vertex2, point.vertex3, point.pos);
        coordinates.pointOnMesh = point;
        return coordinates;
    }
};

} // namespace PlumoGroomingTool
