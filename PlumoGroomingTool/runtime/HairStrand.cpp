/*
 * Turns a groomed strand into its GPU record and into readable text. The record path expands the
 * three scale factors into a diagonal matrix and copies the rest unchanged, while the text path
 * builds on two overloads, the matrix one formatting its rows through the vector one.
 */
#include "PlumoGroomingTool/runtime/HairStrand.h"

#include <fmt/format.h>

namespace PlumoGroomingTool {
namespace {

template <int N>
std::string text(const glm::vec<N, float>& v) {
    std::string out = "(";
    for (int i = 0; i < N; ++i) {
        out += (i == 0 ? "" : ", ") + fmt::format("{}", v[i]);
    }
    return out + ")";
}

/// Row by row: "((m00, m01, m02, m03), (m10, …), …)".
std::string text(const glm::mat4& m) {
    // glm indexes a matrix by column, so the transpose makes `rows[0]` the first row.
    const glm::mat4 rows = glm::transpose(m);
    return fmt::format("({}, {}, {}, {})", text(rows[0]), text(rows[1]), text(rows[2]), text(rows[3]));
}

} // namespace

HairStrandStruct HairStrand::convertToStruct() const {
    glm::mat4 scale(0.0f);
    scale[0][0] = scaleMatrix.x;
    scale[1][1] = scaleMatrix.y;
    scale[2][2] = scaleMatrix.z;
    scale[3][3] = 1.0f;
    // Positional initialisation: the order must match the fields of `HairStrandStruct`. Swapping
    // neighbours of one type, such as `uv` and `uvOffset`, would still compile.
    return {bend,
            scale,
            rootAndOrientationMatrix,
            uv,
            uvOffset,
            triangles,
            barycentricCoordinates,
            windContribution,
            clumpIndices,
            clumpMask,
            twist,
            overrideColor};
}

// Clump, twist and colour values are left out, so unequal strands can print the same text.
std::string HairStrand::ToString() const {
    return fmt::format("{0}: {1}, {2}: {3}, {4}: {5}, {6}: {7}, {8}: {9}, {10}: {11}, {12}: {13}, {14}: {15}",
                       "bend", text(bend), "scaleMatrix", text(scaleMatrix), "rootAndOrientationMatrix",
                       text(rootAndOrientationMatrix), "uv", text(uv), "uvOffset", text(uvOffset),
                       "triangles", text(triangles), "barycentricCoordinates", text(barycentricCoordinates),
                       "windContribution", windContribution);
}

} // namespace PlumoGroomingTool
