#pragma once

#include "engine/gpu/ComputeBuffer.h"
#include "engine/gpu/DeviceBuffer.h"

#include <cstddef>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

namespace engine {

/// One asynchronous readback (`AsyncReadback::request`). Objects are handles: copies see the same request; a
/// default-constructed one is never done.
class AsyncReadbackRequest {
public:
    /// True once the readback finished, with data or with an error.
    bool done() const { return state_ && state_->done; }
    /// True when it finished without data: the buffer was not valid or was released before completion.
    bool hasError() const { return state_ && state_->error; }
    /// The buffer contents as elements of T; empty before completion, on error, or (with an error logged)
    /// when sizeof(T) does not divide the size.
    template <class T>
    std::span<const T> data() const {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto b = bytes(sizeof(T));
        return {reinterpret_cast<const T*>(b.data()), b.size() / sizeof(T)};
    }

private:
    friend class AsyncReadback;
    struct State {
        ComputeBuffer source; // dropped at completion
        std::vector<std::byte> data;
        std::unique_ptr<DeviceBuffer::PendingRead> deviceRead; // a copy still on the device
        bool done = false;
        bool error = false;
    };

    std::span<const std::byte> bytes(std::size_t elementSize) const;

    std::shared_ptr<State> state_;
};

} // namespace engine
