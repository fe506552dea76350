/*
 * Reads one open file by pread from its own position and keeps up to kMark of the last bytes read
 * in mark_. changed finds a rewrite when the size is below the position, or when the bytes just
 * before the position no longer match mark_. read makes that check only after an earlier read
 * reached the end. rewritten lets the caller ask, restart goes back to the start, and
 * line_feeds_before counts lines for numbering.
 */
#include "app/files/followed_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace tessly::app {

FollowedFile::FollowedFile(int fd, std::uint64_t offset) : fd_(fd), position_(offset) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0) {
        dev_ = st.st_dev;
        ino_ = st.st_ino;
    }
    // The bytes before the starting point, so that a rewrite before the
    // first new line is noticed as well.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(offset, kMark));
    const std::ptrdiff_t got = pread_full(fd_, mark_, n, offset - n);
    // After a short or failed read the mark is empty, so only the size check can find a rewrite.
    mark_len_ = got == static_cast<std::ptrdiff_t>(n) ? n : 0;
}

FollowedFile::~FollowedFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::ptrdiff_t FollowedFile::read(char* dst, std::size_t size, std::string& error) {
    if (rewrite_seen_) return 0;
    if (at_end_ && changed()) {
        // Bytes past the old end of a rewritten file belong to the new
        // content, whose start was not read.
        rewrite_seen_ = true;
        return 0;
    }
    for (;;) {
        const ssize_t n = ::pread(fd_, dst, size, static_cast<off_t>(position_));
        if (n >= 0) {
            position_ += static_cast<std::uint64_t>(n);
            remember(dst, static_cast<std::size_t>(n));
            // The end counts as reached only when a read returns no bytes.
            at_end_ = n == 0;
            return n;
        }
        if (errno == EINTR) continue;
        error = os_error_text(errno);
        return -1;
    }
}

void FollowedFile::remember(const char* bytes, std::size_t n) {
    // Large reads replace the mark with their last kMark bytes.
    if (n >= kMark) {
        std::memcpy(mark_, bytes + n - kMark, kMark);
        mark_len_ = kMark;
        return;
    }
    // With 64 bytes held and 10 new ones, the last 54 old bytes stay and the 10 new bytes follow
    // them.
    const std::size_t keep = std::min(mark_len_, kMark - n);
    std::memmove(mark_, mark_ + mark_len_ - keep, keep);
    std::memcpy(mark_ + keep, bytes, n);
    mark_len_ = keep + n;
}

bool FollowedFile::rewritten() {
    // A rewrite once seen stays seen until restart.
    rewrite_seen_ = rewrite_seen_ || changed();
    return rewrite_seen_;
}

bool FollowedFile::changed() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return false;  // a real failure shows on the next read
    if (static_cast<std::uint64_t>(st.st_size) < position_) return true;
    if (mark_len_ == 0) return false;
    char now[kMark];
    const std::ptrdiff_t got = pread_full(fd_, now, mark_len_, position_ - mark_len_);
    // A failed read counts as no change; a short read means the file shrank into the marked bytes.
    if (got < 0) return false;
    return static_cast<std::size_t>(got) != mark_len_ || std::memcmp(now, mark_, mark_len_) != 0;
}

std::optional<std::uint64_t> FollowedFile::line_feeds_before(std::uint64_t offset) const {
    constexpr std::size_t kChunk = 64 * 1024;
    std::unique_ptr<char[]> chunk(new char[kChunk]);
    std::uint64_t count = 0;
    for (std::uint64_t at = 0; at < offset;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, offset - at));
        const std::ptrdiff_t got = pread_full(fd_, chunk.get(), want, at);
        if (got < 0) return std::nullopt;
        // A file shorter than offset gives the count of the bytes that are there.
        if (got == 0) break;
        count += static_cast<std::uint64_t>(std::count(chunk.get(), chunk.get() + got, '\n'));
        at += static_cast<std::uint64_t>(got);
    }
    return count;
}

void FollowedFile::restart() {
    position_ = 0;
    // With no mark, only a shrinking size shows a rewrite until new bytes are read.
    mark_len_ = 0;
    at_end_ = false;
    rewrite_seen_ = false;
}

}  // namespace tessly::app
