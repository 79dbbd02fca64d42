#pragma once

#include "engine/gpu/AsyncReadbackRequest.h"

#include <functional>

namespace engine {

/// Reads buffers back to the CPU without waiting for the device that wrote them.
///
/// The contents are copied when the request is made, so the data show every write issued before it and none
/// after; a buffer a device wrote last is copied on the device, fenced, and read at completion. The request
/// completes at the next begin of frame (a `FramePhase::BeginFrame` hook), on the main thread: with an error
/// when the buffer was not valid at the request or was released before completion. The callback then runs
/// with the finished request. Requests made by a callback complete a frame later.
class AsyncReadback {
public:
    using Callback = std::function<void(const AsyncReadbackRequest&)>;

    /// Starts a readback of the whole buffer; main thread only.
    static AsyncReadbackRequest request(const ComputeBuffer& buffer, Callback onComplete = {});

private:
    /// Completes every request made before this call.
    static void completePending();
};

} // namespace engine
