#pragma once

#include "PlumoGroomingTool/runtime/Extensions.h"
#include "PlumoGroomingTool/runtime/SharedArray.h"
#include "engine/core/Log.h"
#include "engine/gpu/AsyncReadback.h"
#include "engine/gpu/ComputeBuffer.h"

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace PlumoGroomingTool {

/// Reads a buffer of kernel records back into an array of objects without stalling the frame.
///
/// The readback completes on the main thread at a later frame. Its records are copied into a long-lived
/// array, and a worker thread started for it converts them in order and publishes the new array with one
/// atomic store; the main thread keeps using the previous array until then. The worker holds shared
/// ownership of the records it reads and of the slot it writes. A readback that completes after its owner
/// is gone is dropped; destroying the owner cancels and joins a running worker, and a newer readback cancels
/// the conversion of an older one, so an older result never replaces a newer one.
template <class Record, class Object>
class RecordReadback {
public:
    /// Any callable of a record: a function, or a member function such as
    /// `HairStrandStruct::convertToObject`.
    using Convert = std::function<Object(const Record&)>;

    /// `errorMessage` is logged when a readback completes with an error.
    RecordReadback(Convert convert, std::string errorMessage)
        : convert_(std::move(convert)), errorMessage_(std::move(errorMessage)) {}
    RecordReadback(const RecordReadback&) = delete;
    RecordReadback& operator=(const RecordReadback&) = delete;

    /// Starts the readback of `buffer` into `target`; nothing happens when the buffer does not exist.
    void request(const engine::ComputeBuffer& buffer, const SharedArray<Object>& target) {
        if (!buffer.isValid()) {
            return;
        }
        engine::AsyncReadback::request(
            buffer, [worker = std::weak_ptr<Worker>(worker_), publisher = target.publisher(),
                     convert = convert_, message = errorMessage_](const engine::AsyncReadbackRequest& done) {
                const auto owner = worker.lock();
                if (!owner) {
                    return;
                }
                if (done.hasError()) {
                    engine::Log::error(message);
                    return;
                }
                std::shared_ptr<const std::vector<Record>> records =
                    Extensions::ToPersistentArray<Record>(done);
                // Moving a new thread in would stop and join the old one only after the new one started,
                // so an older conversion could still publish last: finish it first.
                if (owner->thread.joinable()) {
                    owner->thread.request_stop();
                    owner->thread.join();
                }
                owner->thread = std::jthread([records, publisher, convert](std::stop_token stop) {
                    std::vector<Object> objects;
                    objects.reserve(records->size());
                    for (const Record& record : *records) {
                        if (stop.stop_requested()) {
                            return;
                        }
                        objects.push_back(std::invoke(convert, record));
                    }
                    if (!stop.stop_requested()) {
                        publisher.publish(std::make_shared<const std::vector<Object>>(std::move(objects)));
                    }
                });
            });
    }

    /// Blocks until a running conversion has published its array (readbacks that have not completed yet are
    /// not waited for).
    void wait() {
        if (worker_->thread.joinable()) {
            worker_->thread.join();
        }
    }

private:
    /// Touched only on the main thread; the conversion itself never refers to it.
    struct Worker {
        std::jthread thread;
    };

    Convert convert_;
    std::string errorMessage_;
    std::shared_ptr<Worker> worker_ = std::make_shared<Worker>();
};

} // namespace PlumoGroomingTool
