/*
 * Copies strand points between asset form and GPU record; both brace lists are positional, so they
 * must follow the structs' shared field order.
 */
#include "PlumoGroomingTool/hair/HairStrandPoint.h"

namespace PlumoGroomingTool {

HairStrandPointStruct HairStrandPoint::convertToStruct() const {
    return {barycentricCoordinate, triangleIndices, rotationDiffFromNormal, distanceToRoot, uv};
}

HairStrandPoint HairStrandPoint::convertToSObject(const HairStrandPointStruct& record) {
    return {record.barycentricCoordinate, record.triangleIndices, record.rotationDiffFromNormal,
            record.distanceToRoot, record.uv};
}

} // namespace PlumoGroomingTool
