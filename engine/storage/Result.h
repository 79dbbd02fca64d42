#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace engine {

/// Why a storage operation failed.
enum class StorageError {
    None,               ///< No failure.
    Missing,            ///< The file does not exist.
    Unreadable,         ///< The file exists but cannot be read or parsed.
    WrongType,          ///< A document of another type.
    UnsupportedVersion, ///< A document format version this build does not read.
    WriteFailed,        ///< The file could not be written.
};

/// The outcome of an operation: a value, or the kind of failure and a readable message.
template <typename T>
class Result {
public:
    /// A success holding `value`.
    Result(T value) : value_(std::move(value)) {}
    /// A success without a value (`Status`).
    Result() requires std::same_as<T, std::monostate> : value_(std::in_place) {}

    /// A failure of `kind` described by `message`.
    static Result failure(StorageError kind, std::string message) {
        return Result(Failed{}, kind, std::move(message));
    }

    /// True on success.
    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    /// The value; only on success.
    T& value() { return *value_; }
    const T& value() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    /// The kind of failure (`StorageError::None` on success).
    StorageError kind() const { return kind_; }
    /// The readable failure message (empty on success).
    const std::string& error() const { return error_; }

private:
    struct Failed {};
    Result(Failed, StorageError kind, std::string message) : kind_(kind), error_(std::move(message)) {}

    std::optional<T> value_;
    StorageError kind_ = StorageError::None;
    std::string error_;
};

/// The outcome of an operation that has no value.
using Status = Result<std::monostate>;

} // namespace engine
