/*
 * Pins the conversion of a HairStrand into the flat record of 57 floats and back. sampleStrand
 * fills the fields with recognisable values, and floatsOf exposes the record's bytes so that each
 * field's offset can be checked on its own, which a round trip alone would not reveal.
 */
#include "PlumoGroomingTool/runtime/HairStrand.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>

namespace PlumoGroomingTool {
namespace {

HairStrand sampleStrand() {
    HairStrand strand;
    strand.bend = {0.1f, 0.2f, 0.3f, 0.4f};
    strand.scaleMatrix = {2.0f, 3.0f, 4.0f};
    // glm indexes the column first, so column c, row r holds 100 + 4c + r; i = 13 lands in column
    // 3, row 1.
    for (int i = 0; i < 16; ++i) {
        strand.rootAndOrientationMatrix[i / 4][i % 4] = 100.0f + static_cast<float>(i);
    }
    strand.uv = {0.25f, 0.75f};
    strand.uvOffset = {0.5f, 0.0f};
    strand.triangles = {7.0f, 8.0f, 9.0f};
    strand.barycentricCoordinates = {0.2f, 0.3f, 0.5f};
    strand.windContribution = 0.6f;
    strand.clumpIndices = 11;
    strand.clumpMask = 0.7f;
    strand.twist = {1.0f, 2.0f, 3.0f, 4.0f};
    strand.overrideColor = {0.9f, 0.8f, 0.7f, 0.6f};
    return strand;
}

// The record must not exceed 57 * 4 = 228 bytes, or the copy would run past the array.
std::array<float, 57> floatsOf(const HairStrandStruct& record) {
    std::array<float, 57> floats{};
    std::memcpy(floats.data(), &record, sizeof record);
    return floats;
}

// A new strand has an all-zero root matrix, not an identity, and belongs to no clump, written as
// -1.
TEST(HairStrand, NewStrandDefaults) {
    const HairStrand strand;
    EXPECT_EQ(strand.bend, glm::vec4(1.0f));
    EXPECT_EQ(strand.scaleMatrix, glm::vec3(1.0f));
    EXPECT_EQ(strand.rootAndOrientationMatrix, glm::mat4(0.0f));
    EXPECT_EQ(strand.clumpIndices, -1);
}

TEST(HairStrand, RecordRoundTripKeepsEveryField) {
    const HairStrand strand = sampleStrand();
    const HairStrandStruct record = strand.convertToStruct();
    EXPECT_EQ(record.convertToObject(), strand);
}

TEST(HairStrand, RecordLayoutMatchesTheKernels) {
    const auto floats = floatsOf(sampleStrand().convertToStruct());
    EXPECT_EQ(floats[0], 0.1f); // bend at byte 0
    // Scale on the diagonal of the column-major matrix at floats 4..19.
    EXPECT_EQ(floats[4], 2.0f);
    EXPECT_EQ(floats[9], 3.0f);
    EXPECT_EQ(floats[14], 4.0f);
    EXPECT_EQ(floats[19], 1.0f);
    for (int i : {5, 6, 7, 8, 10, 11, 12, 13, 15, 16, 17, 18}) {
        EXPECT_EQ(floats[i], 0.0f) << "float " << i;
    }
    // Root matrix, element (row r, column c) at float 20 + 4c + r; translation at 32..34.
    EXPECT_EQ(floats[20 + 4 * 3 + 1], 100.0f + 13.0f);
    EXPECT_EQ(floats[36], 0.25f); // uv at byte 144
    EXPECT_EQ(floats[38], 0.5f);  // uvOffset at byte 152
    EXPECT_EQ(floats[40], 7.0f);  // triangles at byte 160
    EXPECT_EQ(floats[43], 0.2f);  // barycentric at byte 172
    EXPECT_EQ(floats[46], 0.6f);  // wind at byte 184
    std::int32_t clump = 0;
    // The clump index is an integer in the slot of float 47, so its bits are copied out instead of
    // being read as a float value.
    std::memcpy(&clump, reinterpret_cast<const char*>(floats.data()) + 188, 4);
    EXPECT_EQ(clump, 11);
    EXPECT_EQ(floats[48], 0.7f); // clump mask at byte 192
    EXPECT_EQ(floats[49], 1.0f); // twist at byte 196
    EXPECT_EQ(floats[53], 0.9f); // override colour at byte 212
    // The colour's fourth component is the last float of the record, at byte 224.
    EXPECT_EQ(floats[56], 0.6f);
}

TEST(HairStrand, ToStringNamesThePlacementFields) {
    HairStrand strand;
    strand.windContribution = 0.5f;
    const std::string text = strand.ToString();
    // rfind with position 0 matches only at the start, which makes this a prefix test.
    EXPECT_EQ(
        text.rfind("bend: (1, 1, 1, 1), scaleMatrix: (1, 1, 1), rootAndOrientationMatrix: ((0, 0, 0, 0)", 0),
        0u);
    EXPECT_NE(text.find(", uv: (0, 0), uvOffset: (0, 0), triangles: (0, 0, 0), "
                        "barycentricCoordinates: (0, 0, 0), windContribution: 0.5"),
              std::string::npos);
    EXPECT_EQ(text.find("clump"), std::string::npos);
}

} // namespace
} // namespace PlumoGroomingTool
