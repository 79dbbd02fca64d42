#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <span>

namespace engine {

/// A kernel's view of an append buffer: the elements and the hidden counter. `append` is safe to call from
/// any number of invocations at once; each appended element is written by exactly one of them.
template <class T>
class AppendBufferView {
public:
    AppendBufferView() = default;
    AppendBufferView(std::span<T> elements, std::uint32_t* counter)
        : elements_(elements), counter_(counter) {}

    /// Writes `value` at the next free element and advances the counter; false, writing nothing, when full.
    bool append(const T& value) const {
        if (counter_ == nullptr) {
            return false;
        }
        std::atomic_ref<std::uint32_t> counter(*counter_);
        std::uint32_t index = counter.load(std::memory_order_relaxed);
        do {
            if (index >= elements_.size()) {
                return false;
            }
        } while (!counter.compare_exchange_weak(index, index + 1, std::memory_order_relaxed));
        elements_[index] = value;
        return true;
    }

    /// Writes `values` at the next free elements, advancing the counter once for all of them (as many as
    /// fit when the buffer is nearly full); returns how many were written. For ranges of invocations that
    /// gather their elements first: one counter update per batch instead of one per element.
    std::size_t appendAll(std::span<const T> values) const {
        if (counter_ == nullptr || values.empty()) {
            return 0;
        }
        std::atomic_ref<std::uint32_t> counter(*counter_);
        std::uint32_t index = counter.load(std::memory_order_relaxed);
        std::uint32_t count = 0;
        do {
            if (index >= elements_.size()) {
                return 0;
            }
            count =
                static_cast<std::uint32_t>(std::min<std::size_t>(values.size(), elements_.size() - index));
        } while (!counter.compare_exchange_weak(index, index + count, std::memory_order_relaxed));
        std::copy_n(values.begin(), count, elements_.begin() + index);
        return count;
    }

    /// The number of elements the buffer holds.
    std::size_t capacity() const { return elements_.size(); }

private:
    std::span<T> elements_;
    std::uint32_t* counter_ = nullptr;
};

} // namespace engine
