// The outcome of an operation that can fail: a kind, a message for people and the path
// concerned. Lower layers return a Status (or a Result<T>) and never show or log anything;
// only the table managers and start-up turn one into a message for the user.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace platform {

enum class StatusKind {
    kOk,
    kNotFound,         // the thing asked for does not exist
    kIoError,          // the system refused or failed an operation
    kCorrupt,          // the data exists but cannot be read as what it should be
    kInvalidArgument,  // the request itself cannot be carried out (a name too long, ...)
    kBusy,             // another program holds a lock that did not go away in time
    kChanged,          // a file changed while it was read, so what was read is no whole state
    kNotDurable,       // done and in place, but the system did not confirm it reached the disk
    kInUse,            // another program holds the file open without sharing it (Windows)
};

class Status {
public:
    Status() = default;  // success

    static Status Ok() { return Status(); }
    static Status NotFound(std::string message, std::string path = {}) {
        return Status(StatusKind::kNotFound, std::move(message), std::move(path));
    }
    static Status IoError(std::string message, std::string path = {}) {
        return Status(StatusKind::kIoError, std::move(message), std::move(path));
    }
    static Status Corrupt(std::string message, std::string path = {}) {
        return Status(StatusKind::kCorrupt, std::move(message), std::move(path));
    }
    static Status InvalidArgument(std::string message, std::string path = {}) {
        return Status(StatusKind::kInvalidArgument, std::move(message), std::move(path));
    }
    static Status Busy(std::string message, std::string path = {}) {
        return Status(StatusKind::kBusy, std::move(message), std::move(path));
    }
    static Status Changed(std::string message, std::string path = {}) {
        return Status(StatusKind::kChanged, std::move(message), std::move(path));
    }
    static Status NotDurable(std::string message, std::string path = {}) {
        return Status(StatusKind::kNotDurable, std::move(message), std::move(path));
    }
    static Status InUse(std::string message, std::string path = {}) {
        return Status(StatusKind::kInUse, std::move(message), std::move(path));
    }

    bool ok() const { return kind_ == StatusKind::kOk; }
    StatusKind kind() const { return kind_; }
    const std::string& message() const { return message_; }
    const std::string& path() const { return path_; }

    // "message: path", or "" for success: the error text callers test for emptiness.
    std::string ToString() const {
        if (ok()) return {};
        return path_.empty() ? message_ : message_ + ": " + path_;
    }

private:
    Status(StatusKind kind, std::string message, std::string path)
        : kind_(kind), message_(std::move(message)), path_(std::move(path)) {
        assert(kind != StatusKind::kOk);
        if (message_.empty()) message_ = "unknown error";
    }

    StatusKind kind_ = StatusKind::kOk;
    std::string message_;
    std::string path_;
};

// A value or the Status that explains why there is none.
template <typename T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
    Result(Status status) : status_(std::move(status)) { assert(!status_.ok()); }  // NOLINT

    bool ok() const { return value_.has_value(); }
    const Status& status() const { return status_; }
    T& value() {
        assert(ok());
        return *value_;
    }
    const T& value() const {
        assert(ok());
        return *value_;
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }

private:
    std::optional<T> value_;
    Status status_;
};

}  // namespace platform
