#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace PlumoGroomingTool {

/// An array of a data asset, held by reference and only ever replaced as a whole, never edited in place.
///
/// Copies of a holder share the array itself (like two fields referring to one array), but replacing the
/// array of one holder leaves the other alone. A worker thread may replace the array through a `Publisher`
/// with one atomic store while the main thread reads: readers see the whole old or the whole new array.
template <class T>
class SharedArray {
    struct Slot;

public:
    /// The array type held.
    using Array = std::vector<T>;
    /// Shared, read-only access to one version of the array.
    using Pointer = std::shared_ptr<const Array>;

    /// The target of a worker thread: it keeps the holder's slot alive while the worker runs.
    class Publisher {
    public:
        /// Replaces the holder's array with one atomic store.
        void publish(Pointer array) const { std::atomic_store(&slot_->array, std::move(array)); }

    private:
        friend class SharedArray;
        explicit Publisher(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
        std::shared_ptr<Slot> slot_;
    };

    ///@{
    /// Holders of `values` (empty by default), of `array` (null gives an empty one) or of the array `other`
    /// holds now; assignment takes that array too.
    SharedArray() : SharedArray(Array{}) {}
    SharedArray(Array values) : SharedArray(std::make_shared<const Array>(std::move(values))) {}
    SharedArray(Pointer array) : slot_(std::make_shared<Slot>(array ? std::move(array) : emptyArray())) {}
    SharedArray(const SharedArray& other) : SharedArray(other.get()) {}
    SharedArray& operator=(const SharedArray& other) {
        set(other.get());
        return *this;
    }
    ///@}

    /// The current array (never null); it stays valid for the caller even when it is replaced.
    Pointer get() const { return std::atomic_load(&slot_->array); }
    /// Replaces the array (null gives an empty one).
    void set(Pointer array) { std::atomic_store(&slot_->array, array ? std::move(array) : emptyArray()); }
    /// Replaces the array with `values`.
    void set(Array values) { set(std::make_shared<const Array>(std::move(values))); }
    /// Elements of the current array.
    std::size_t size() const { return get()->size(); }
    /// True when the current array has no elements.
    bool empty() const { return get()->empty(); }
    /// True when both holders refer to the same array.
    bool sharesArrayWith(const SharedArray& other) const { return get() == other.get(); }
    /// A handle a worker thread uses to publish a new array into this holder.
    Publisher publisher() const { return Publisher(slot_); }

private:
    struct Slot {
        explicit Slot(Pointer initial) : array(std::move(initial)) {}
        Pointer array; // read and written only through std::atomic_load / std::atomic_store
    };

    static Pointer emptyArray() { return std::make_shared<const Array>(); }

    std::shared_ptr<Slot> slot_;
};

} // namespace PlumoGroomingTool
