/*
 * Checks how a key count becomes dispatch groups: 256 keys to a group and 1024 groups to a row, so
 * 262145 keys, one more than a full row, give {1024, 2, 1}.
 */
#include "PlumoGroomingTool/runtime/MergeSortShaderUtil.h"

#include <gtest/gtest.h>

using PlumoGroomingTool::MergeSortShaderUtil;

namespace {

TEST(MergeSortShaderUtil, CoversTheKeysInRowsOf1024Groups) {
    EXPECT_EQ(MergeSortShaderUtil::MAX_DIM_GROUPS, 1024);
    EXPECT_EQ(MergeSortShaderUtil::MAX_DIM_THREADS, 262144);
    const std::pair<int, glm::ivec3> cases[] = {
        {1, {1, 1, 1}},         {256, {1, 1, 1}},       {257, {2, 1, 1}},
        {262144, {1024, 1, 1}}, {262145, {1024, 2, 1}}, {1048576, {1024, 4, 1}},
    };
    for (const auto& [length, groups] : cases) {
        EXPECT_EQ(MergeSortShaderUtil::calcWorkSize(length), groups) << length;
    }
}

} // namespace
