/*
 * Hands out a finished request's bytes as a view into its state, and an empty span when it is
 * pending, failed or does not fit the element size.
 */
#include "engine/gpu/AsyncReadbackRequest.h"

#include "engine/core/Log.h"

namespace engine {

std::span<const std::byte> AsyncReadbackRequest::bytes(std::size_t elementSize) const {
    if (!done() || hasError()) {
        return {};
    }
    // 10 bytes with an `elementSize` of 4 leave 2 over and are refused. `elementSize` must not be
    // zero, as it is the divisor.
    if (state_->data.size() % elementSize != 0) {
        Log::error(fmt::format("AsyncReadbackRequest.data: {} bytes do not divide into elements of {} bytes.",
                               state_->data.size(), elementSize));
        return {};
    }
    return state_->data;
}

} // namespace engine
