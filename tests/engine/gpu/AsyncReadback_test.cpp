/*
 * Checks when a buffer readback completes and what it delivers. A request is made between frames,
 * stays pending, and is finished by the next run of the BeginFrame hooks, which also calls the
 * callback. The tests run those hooks by hand, so no app or window is needed.
 */
#include "engine/core/FrameHooks.h"
#include "engine/core/Log.h"
#include "engine/gpu/AsyncReadback.h"

#include <gtest/gtest.h>
#include <vector>

using namespace engine;

namespace {

void nextFrame() {
    FrameHooks::run(FramePhase::BeginFrame);
}

} // namespace

TEST(AsyncReadback, CompletesAtTheNextFrameWithTheContentsAtRequestTime) {
    ComputeBuffer buffer(3, sizeof(int));
    buffer.setData(std::vector<int>{1, 2, 3});
    int calls = 0;
    const auto request = AsyncReadback::request(buffer, [&](const AsyncReadbackRequest& r) {
        // The request is already marked done when its callback runs, so the callback may read the
        // result.
        ++calls;
        EXPECT_TRUE(r.done());
        EXPECT_FALSE(r.hasError());
    });
    buffer.setData(std::vector<int>{7, 8, 9}); // issued after the request: not part of it
    EXPECT_FALSE(request.done());
    EXPECT_TRUE(request.data<int>().empty());

    nextFrame();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(request.done());
    EXPECT_FALSE(request.hasError());
    const auto data = request.data<int>();
    EXPECT_EQ(std::vector<int>(data.begin(), data.end()), (std::vector<int>{1, 2, 3}));

    // A further frame must not call the callback of a finished request again.
    nextFrame();
    EXPECT_EQ(calls, 1);

    LogCapture log;
    EXPECT_TRUE(request.data<double>().empty()); // 12 bytes are not whole doubles
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "AsyncReadbackRequest.data: 12 bytes do not divide into elements of 8 bytes."));
}

TEST(AsyncReadback, ReportsAnErrorForReleasedOrInvalidBuffers) {
    ComputeBuffer released(4, sizeof(float));
    const auto releasedRequest = AsyncReadback::request(released);
    // The request was made while the buffer was still valid, yet a release before the next frame
    // turns it into an error.
    released.release();
    const auto invalidRequest = AsyncReadback::request(ComputeBuffer{});
    nextFrame();
    for (const auto& request : {releasedRequest, invalidRequest}) {
        EXPECT_TRUE(request.done());
        EXPECT_TRUE(request.hasError());
        EXPECT_TRUE(request.data<float>().empty());
    }
}

TEST(AsyncReadback, RequestsFromACallbackCompleteAFrameLater) {
    ComputeBuffer buffer(1, sizeof(int));
    AsyncReadbackRequest second;
    // The callback runs during the BeginFrame hooks. Its new request must wait for the next frame,
    // or a callback that always asks again would keep one frame from ending.
    AsyncReadback::request(buffer,
                           [&](const AsyncReadbackRequest&) { second = AsyncReadback::request(buffer); });
    nextFrame();
    EXPECT_FALSE(second.done());
    nextFrame();
    EXPECT_TRUE(second.done());
}
