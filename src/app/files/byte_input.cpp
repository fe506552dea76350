/*
 * Wraps POSIX descriptors for reading. os_error_text turns an errno into text, and pread_full
 * reads at a fixed offset until it has the requested count. FdGuard closes a descriptor unless
 * release hands it on. FdInput reads on from the descriptor's offset, keeping `position_` in step
 * so that its optional limit and seek agree.
 */
#include "app/files/byte_input.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace tessly::app {

std::string os_error_text(int errnum) {
    return std::system_category().message(errnum);
}

std::ptrdiff_t pread_full(int fd, char* dst, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, dst + done, size - done, static_cast<off_t>(offset + done));
        // An interrupted call is retried. A zero read ends the loop, so a count below `size` means
        // the file ended.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::ptrdiff_t>(done);
}

FdGuard::~FdGuard() {
    if (fd >= 0) ::close(fd);
}

int FdGuard::release() {
    return std::exchange(fd, -1);
}

FdInput::FdInput(int fd, bool owned, std::uint64_t start, std::optional<std::uint64_t> limit)
    : fd_(fd), owned_(owned), position_(start) {
    // `end_` is an absolute file offset, so the limit counts from `start`.
    if (limit) end_ = start + *limit;
}

FdInput::~FdInput() {
    if (owned_ && fd_ >= 0) ::close(fd_);
}

std::ptrdiff_t FdInput::read(char* dst, std::size_t size, std::string& error) {
    if (end_) {
        if (position_ >= *end_) return 0;
        // Clamps the request to what the limit leaves. For example, with `end_` 100, `position_`
        // 90 and `size` 4096, at most 10 bytes are read.
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, *end_ - position_));
    }
    for (;;) {
        const ssize_t n = ::read(fd_, dst, size);
        if (n >= 0) {
            position_ += static_cast<std::uint64_t>(n);
            return n;
        }
        if (errno == EINTR) continue;
        error = os_error_text(errno);
        return -1;
    }
}

bool FdInput::seek(std::uint64_t offset, std::string& error) {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        error = os_error_text(errno);
        return false;
    }
    position_ = offset;
    return true;
}

}  // namespace tessly::app
