/*
 * Snapshots a buffer when a readback is requested and publishes the result at a later begin of
 * frame. The caller's handle and the pending entry share one state: request() fills it with host
 * bytes or a device read in flight, and completePending() finishes it and runs the callback.
 */
#include "engine/gpu/AsyncReadback.h"

#include "engine/core/FrameHooks.h"
#include "engine/gpu/ComputeBufferStorage.h"

#include <utility>
#include <vector>

namespace engine {
namespace {

struct Pending {
    AsyncReadbackRequest request;
    AsyncReadback::Callback onComplete;
};

std::vector<Pending>& pending() {
    static std::vector<Pending> list;
    return list;
}

} // namespace

AsyncReadbackRequest AsyncReadback::request(const ComputeBuffer& buffer, Callback onComplete) {
    [[maybe_unused]] static const int hook =
        FrameHooks::add(FramePhase::BeginFrame, [] { completePending(); });
    AsyncReadbackRequest request;
    request.state_ = std::make_shared<AsyncReadbackRequest::State>();
    request.state_->source = buffer;
    if (buffer.isValid()) {
        ComputeBuffer::Storage& storage = *buffer.storage_;
        if (storage.deviceNewer && storage.device) {
            request.state_->deviceRead = storage.device->startRead();
        }
        // Also the fallback when startRead() gives nothing.
        if (!request.state_->deviceRead) {
            request.state_->data = buffer.getData<std::byte>();
        }
    }
    pending().push_back({request, std::move(onComplete)});
    return request;
}

void AsyncReadback::completePending() {
    // Swapping in an empty list first keeps callbacks that make new requests from growing the
    // vector being iterated.
    for (auto& [request, onComplete] : std::exchange(pending(), {})) {
        auto& state = *request.state_;
        if (state.deviceRead) {
            state.data = std::exchange(state.deviceRead, nullptr)->finish();
        }
        // Releasing the source after the request makes this an error even though its bytes were
        // already copied.
        state.error = !state.source.isValid() || state.data.size() != state.source.sizeBytes();
        if (state.error) {
            state.data = {};
        }
        state.source = {};
        state.done = true;
        if (onComplete) {
            onComplete(request);
        }
    }
}

} // namespace engine
