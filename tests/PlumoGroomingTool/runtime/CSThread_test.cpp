/*
 * Checks that each thread-to-group conversion rounds up, so a partly filled group is still
 * dispatched, and that zero threads give zero groups.
 */
#include "PlumoGroomingTool/runtime/CSThread.h"

#include <gtest/gtest.h>

namespace PlumoGroomingTool {
namespace {

TEST(CSThread, GroupCountsRoundUp) {
    struct Case {
        int (*groups)(int);
        int threads;
        int expected;
    };
    // Each size is tried at its limit and one above: 1000 threads in groups of 256 need 3.9
    // groups, hence 4.
    const Case cases[] = {
        {CSThread::toCsGroups, 0, 0},         {CSThread::toCsGroups, 1, 1},
        {CSThread::toCsGroups, 256, 1},       {CSThread::toCsGroups, 257, 2},
        {CSThread::toCsGroups, 1000, 4},      {CSThread::toCsGroupsLarge, 1024, 1},
        {CSThread::toCsGroupsLarge, 1025, 2}, {CSThread::toCsGroupsEditor, 512, 1},
        {CSThread::toCsGroupsEditor, 513, 2}, {CSThread::toCsGroupsEditor, 100, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.groups(c.threads), c.expected) << c.threads << " threads";
    }
}

} // namespace
} // namespace PlumoGroomingTool
