/*
 * Checks that SharedArray hands out whole snapshots: replacing the array in one copy leaves other
 * copies and earlier readers untouched, even when a worker thread publishes.
 */
#include "PlumoGroomingTool/runtime/SharedArray.h"

#include <gtest/gtest.h>
#include <thread>

namespace PlumoGroomingTool {
namespace {

TEST(SharedArray, CopiesShareTheArrayButAreReplacedAlone) {
    SharedArray<int> a(std::vector{1, 2, 3});
    SharedArray<int> b = a;
    EXPECT_TRUE(b.sharesArrayWith(a));

    b.set(std::vector{4});
    EXPECT_EQ(*a.get(), (std::vector{1, 2, 3}));
    EXPECT_EQ(*b.get(), std::vector{4});

    const auto before = a.get();
    a.set(nullptr);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(before->size(), 3u); // a reader keeps what it took
}

TEST(SharedArray, WorkerPublishesWhileTheMainThreadReads) {
    SharedArray<int> array;
    {
        // The jthread joins at the end of this scope, so the size check below sees the last
        // publish.
        std::jthread worker([publisher = array.publisher()] {
            for (int n = 1; n <= 200; ++n) {
                // Array n holds n times the value n, so each element must equal the size.
                publisher.publish(std::make_shared<const std::vector<int>>(n, n));
            }
        });
        for (int i = 0; i < 200; ++i) {
            const auto seen = array.get();
            for (int v : *seen) {
                ASSERT_EQ(v, static_cast<int>(seen->size())); // never a mixture
            }
        }
    }
    EXPECT_EQ(array.size(), 200u);
}

} // namespace
} // namespace PlumoGroomingTool
