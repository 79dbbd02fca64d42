/*
 * Writes whole files through a temporary and a rename, reads whole files up to a size limit, and
 * clears temporaries left by dead processes. A write passes through one sequence: create the
 * temporary, write and fsync it, close it, rename it over the target, then fsync the folder. The
 * temporary's name carries the writer's process id, which is what later lets the cleanup tell an
 * abandoned file from one still in use. System call errors are turned into text from errno, so the
 * text has to be taken before another call can change it.
 */
#include "engine/storage/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace engine {
namespace {

// Must be called straight after the failing call, because any later library call may overwrite
// errno.
std::string errnoMessage() {
    return std::error_code(errno, std::generic_category()).message();
}

Result<Bytes> tooLarge(const std::filesystem::path& file, std::size_t maxBytes) {
    return Result<Bytes>::failure(
        StorageError::Unreadable,
        fmt::format("{} is larger than the {} bytes allowed for it", file.string(), maxBytes));
}

/// Writes all of `bytes` to `fd`, retrying short and interrupted writes.
bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    // A write may take only part of the span: if 4096 of 10000 bytes go out, the span shrinks to
    // the remaining 5904 and the loop goes on. Empty input succeeds without a system call.
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

/// Flushes a folder's entries so a rename inside it survives a crash (best effort).
void syncFolder(const std::filesystem::path& folder) {
    // A target given as a bare file name has an empty parent path, which stands for the current
    // folder. A folder that cannot be opened is skipped, since the rename has already happened by
    // then.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

/// The temporary file of a write into `file` by this process: ".NAME.PID-N.tmp".
std::string temporaryName(const std::filesystem::path& file) {
    // The counter keeps two writes in one process apart, even when threads write the same file.
    // The first write to "a.json" by process 4321 uses ".a.json.4321-0.tmp", and `writerOf` must
    // be able to parse whatever format is used here.
    static std::atomic<unsigned> counter{0};
    return fmt::format(".{}.{}-{}.tmp", file.filename().string(), ::getpid(), counter++);
}

/// The writer's process id in a temporary file name, or 0 when `name` is not one.
pid_t writerOf(std::string_view name) {
    if (name.size() < 6 || name.front() != '.' || !name.ends_with(".tmp")) {
        return 0;
    }
    // Works from the right, because NAME may itself contain dots and dashes. ".a.json.4321-0.tmp"
    // loses its suffix, the last dash and the dot before it enclose "4321", and that is the
    // result. In ".12-3.tmp" the only dot left is the leading one, so there is no NAME and the
    // answer is 0.
    name.remove_suffix(4);
    const auto dash = name.rfind('-');
    const auto dot = name.rfind('.', dash);
    if (dash == std::string_view::npos || dot == std::string_view::npos || dot == 0) {
        return 0;
    }
    pid_t pid = 0;
    const auto digits = name.substr(dot + 1, dash - dot - 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // The digits must be used up completely, so "12x" and a number too large for pid_t both give
    // 0. Zero and negative values are refused because `kill` takes them to mean groups of
    // processes.
    return error == std::errc() && end == digits.data() + digits.size() && pid > 0 ? pid : 0;
}

} // namespace

int AtomicFile::removeStaleTemporaries(const std::filesystem::path& folder) {
    int removed = 0;
    std::error_code error;
    // A folder that cannot be opened gives an empty iteration, so the result is then 0.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const pid_t writer = writerOf(entry.path().filename().string());
        // Signal 0 delivers nothing and only tests whether the process exists. Only ESRCH counts
        // as gone: EPERM means that a process with this id is running under another user. If the
        // id has been reused by a new process, the file stays.
        const bool gone = writer > 0 && ::kill(writer, 0) != 0 && errno == ESRCH;
        if (gone && entry.is_regular_file(error) && std::filesystem::remove(entry.path(), error)) {
            ++removed;
        }
    }
    return removed;
}

Status AtomicFile::write(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    auto failure = [&](const std::string& reason) {
        return Status::failure(StorageError::WriteFailed,
                               fmt::format("Cannot write {}: {}", file.string(), reason));
    };
    const auto folder = file.parent_path();
    std::error_code error;
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, error);
        if (error) {
            return failure(error.message());
        }
    }

    // The temporary sits next to the target because `rename` cannot cross file systems.
    const auto temporary = folder / temporaryName(file);
    // O_EXCL makes the open fail if the name is already taken, instead of writing into an existing
    // file.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return failure(errnoMessage());
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // pointing at incomplete contents.
    bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Kept before `close`, which may change errno. A failing `close` below supplies the reason
    // only when nothing failed earlier.
    std::string reason = written ? std::string() : errnoMessage();
    if (::close(fd) != 0 && written) {
        written = false;
        reason = errnoMessage();
    }
    // Skipped after any earlier failure, so the old target stays untouched and only the temporary
    // is removed.
    if (written && ::rename(temporary.c_str(), file.c_str()) != 0) {
        written = false;
        reason = errnoMessage();
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return failure(reason);
    }
    syncFolder(folder);
    return {};
}

Status AtomicFile::write(const std::filesystem::path& file, std::string_view text) {
    return write(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<Bytes> AtomicFile::read(const std::filesystem::path& file, std::size_t maxBytes) {
    // Without blocking, so that a pipe with no writer is refused below rather than waited for.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist
        // either. `DataFile::read` relies on this distinction: it sets a file aside for any
        // failure other than `Missing`.
        if (errno == ENOENT || errno == ENOTDIR) {
            return Result<Bytes>::failure(StorageError::Missing,
                                          fmt::format("{} does not exist", file.string()));
        }
        return Result<Bytes>::failure(StorageError::Unreadable,
                                      fmt::format("Cannot read {}: {}", file.string(), errnoMessage()));
    }
    struct stat status {};
    // Asks the open descriptor rather than the path, so the answer is about the very file that
    // will be read. Folders can be opened for reading and are refused here.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return Result<Bytes>::failure(StorageError::Unreadable,
                                      fmt::format("{} is not a file", file.string()));
    }
    // Refuses an oversized file before reading any of it. The loop below checks again, since the
    // file may grow after this size was taken.
    if (static_cast<std::uint64_t>(status.st_size) > maxBytes) {
        ::close(fd);
        return tooLarge(file, maxBytes);
    }
    Bytes bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            ::close(fd);
            return Result<Bytes>::failure(
                StorageError::Unreadable,
                fmt::format("Cannot read {}: it is a pipe or device with no data ready", file.string()));
        }
        if (count < 0) {
            auto reason = errnoMessage();
            ::close(fd);
            return Result<Bytes>::failure(StorageError::Unreadable,
                                          fmt::format("Cannot read {}: {}", file.string(), reason));
        }
        if (count == 0) {
            break;
        }
        // `bytes` never exceeds `maxBytes`, so the subtraction cannot wrap. With a limit of 100000
        // and 65536 bytes held, 34464 are left, and a further read of 40000 is refused before it
        // is stored.
        if (static_cast<std::size_t>(count) > maxBytes - bytes.size()) {
            ::close(fd);
            return tooLarge(file, maxBytes);
        }
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    ::close(fd);
    return bytes;
}

} // namespace engine
